/*
 * Turns a colour text into a Color. fromHex drops the "#", converts the rest to UTF-16 and passes
 * it to scanHex, which reads one unsigned number; fromHex then cuts three bytes out of it. Text
 * that stops being hexadecimal ends the number early and reports no error.
 */
#include "Platform/Color.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The number a hexadecimal scanner reads at the start of `text`.
std::uint64_t scanHex(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = unicode::codePointAt(text, i);
        if (!unicode::isWhitespace(c)) break;
        // Code points above 0xFFFF take two UTF-16 units.
        i += c > 0xFFFF ? 2 : 1;
    }
    // "0x" counts as a prefix only when a digit follows; otherwise the "0" alone is read.
    if (text.size() - i >= 3 && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        hexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) break;
        // A digit already in the top four bits would be shifted out, so overflow is noted first.
        // The result is then all ones, which fromHex turns into white.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) overflow = true;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

}  // namespace

Color Color::fromHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    const std::uint64_t value = scanHex(unicode::fromUTF8(text));
    // "#8a5a2b" gives red 0x8a = 138, and 138 / 255 is about 0.54.
    return Color{static_cast<double>((value >> 16) & 255) / 255.0,
                 static_cast<double>((value >> 8) & 255) / 255.0,
                 static_cast<double>(value & 255) / 255.0, 1.0};
}

}  // namespace tolva
