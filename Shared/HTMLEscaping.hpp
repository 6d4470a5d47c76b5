#pragma once

#include <string>
#include <string_view>

namespace tolva {

// The one HTML escape of the system: & < > " ' become &amp; &lt; &gt; &quot; &#39;; nothing
// else changes. Used for text and attribute values alike.
struct HTMLEscaping {
    static std::string escape(std::string_view text);
    static void appendEscaped(std::string& out, std::string_view text);
    static std::u16string escape(std::u16string_view text);
};

}  // namespace tolva
