/*
 * Checks that colour texts are read by the rules of a number scanner, not those of a CSS colour,
 * and that the clear colour and a replaced alpha come out as expected.
 */
#include <gtest/gtest.h>

#include "Platform/Color.hpp"

namespace tolva {
namespace {

TEST(Color, ReadsHexTextsTheWayANumberScannerDoes) {
    struct Case {
        const char* name;
        const char* text;
        int red, green, blue;  // out of 255
    };
    // The text is one hexadecimal number whose low 24 bits are red, green and blue. So "#fff" is
    // 0x000fff, giving 0, 15 and 255, "#12z456" stops at the z and leaves 0x12 in blue, and
    // "#abcdef12" loses its top byte 0xab.
    const Case cases[] = {
        {"with number sign", "#ffffff", 255, 255, 255},
        {"without number sign", "ffffff", 255, 255, 255},
        {"palette colour", "#8a5a2b", 0x8a, 0x5a, 0x2b},
        {"upper case digits", "#8A5A2B", 0x8a, 0x5a, 0x2b},
        {"short form is a plain number", "#fff", 0, 15, 255},
        {"second number sign is unreadable", "##ffffff", 0, 0, 0},
        {"empty", "", 0, 0, 0},
        {"no digits", "zz", 0, 0, 0},
        {"read up to the first non-digit", "#12z456", 0, 0, 0x12},
        {"leading white space skipped", "#  \t\n00ff00", 0, 255, 0},
        {"0x prefix", "#0x0000ff", 0, 0, 255},
        {"0X prefix", "0X123456", 0x12, 0x34, 0x56},
        {"0x without digits reads the 0", "0xzz", 0, 0, 0},
        {"more than six digits keeps the low 24 bits", "#abcdef12", 0xcd, 0xef, 0x12},
        {"too large for 64 bits is the largest value", "#ffffffffffffffffff00", 255, 255, 255},
        {"space before the number sign", " #ffffff", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Color color = Color::fromHex(c.text);
        EXPECT_EQ(color, (Color{c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0})) << c.name;
    }
}

TEST(Color, ClearAndAlpha) {
    EXPECT_EQ(Color::clear(), (Color{0, 0, 0, 0}));
    EXPECT_EQ(Color::fromHex("#ffffff").withAlpha(0.25), (Color{1, 1, 1, 0.25}));
}

}  // namespace
}  // namespace tolva
