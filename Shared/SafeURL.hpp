#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolva {

// The check on a link destination before it is written into a page or opened.
struct SafeURL {
    // The destination when it may be written or opened: relative, or with a scheme that
    // LinkPolicy lets out (http, https, mailto). Returned trimmed of white space at both ends;
    // none for an empty destination or any other scheme.
    static std::optional<std::u16string> of(std::optional<std::u16string_view> destination);
    static std::optional<std::string> of(std::optional<std::string_view> destination);
};

}  // namespace tolva
