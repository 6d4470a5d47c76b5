#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolva {

// Standard Base64 (RFC 4648, section 4): the alphabet A-Z a-z 0-9 + /, with "=" fill characters
// and no line breaks.
struct Base64 {
    static std::string encode(std::string_view bytes);
    static void appendEncoded(std::string& out, std::string_view bytes);
    // Strict decoding: no character is ignored, the length is a multiple of four and "=" appears
    // only as the one or two last characters. Anything else gives none.
    static std::optional<std::string> decode(std::string_view text);
};

}  // namespace tolva
