#pragma once

#include <string_view>

namespace tolva {

// An sRGB colour with components in 0...1. Equal when all four components are equal.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Reads a colour text such as "#8a5a2b": one leading "#" is dropped, then the rest is read
    // as a hexadecimal number the way a number scanner reads it (leading white space skipped,
    // an optional "0x" or "0X", then the longest run of hexadecimal digits; nothing readable is
    // 0, a value too large for 64 bits is the largest one). Red, green and blue are bits 16-23,
    // 8-15 and 0-7 of that number. Short forms are not expanded: "#fff" is the number 0xfff.
    // Never fails: unreadable text is opaque black.
    static Color fromHex(std::string_view text);

    // Fully transparent black.
    static constexpr Color clear() { return Color{0, 0, 0, 0}; }

    constexpr Color withAlpha(double a) const { return Color{red, green, blue, a}; }

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace tolva
