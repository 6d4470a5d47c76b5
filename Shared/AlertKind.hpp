#pragma once

#include <optional>
#include <string_view>

namespace tolva {

// The alert marker that may open a block quote.
struct AlertKind {
    // The kind ("note", "tip", "important", "warning", "caution") that a block quote's first
    // text names, as "[!KIND]" in any letter case with blanks around; else none.
    static std::optional<std::string_view> of(std::u16string_view text);
    static std::optional<std::string_view> of(std::string_view utf8);
};

}  // namespace tolva
