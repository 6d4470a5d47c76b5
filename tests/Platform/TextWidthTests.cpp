#include <gtest/gtest.h>

#include "Platform/TextWidth.hpp"

namespace tolva {
namespace {

// Widths come from whatever faces fontconfig finds, so only their relations are fixed.
TEST(TextWidth, MeasuresInTheFontsOwnUnit) {
    const FontDescription regular{"sans-serif", "", 16, 400, false};
    const FontDescription twice{"sans-serif", "", 32, 400, false};
    const FontDescription mono{"monospace", "", 16, 400, true};

    EXPECT_EQ(TextWidth::measure(u"", regular), 0);
    const double dash = TextWidth::measure(u"- ", regular);
    EXPECT_GT(dash, 0);
    EXPECT_LT(dash, 16);  // two narrow characters of a 16-unit font
    EXPECT_NEAR(TextWidth::measure(u"- ", twice), 2 * dash, 1);
    EXPECT_GT(TextWidth::measure(u"10. ", regular), TextWidth::measure(u"1. ", regular));
    // Every character of a monospaced face takes the same advance.
    EXPECT_NEAR(TextWidth::measure(u"iiii", mono), TextWidth::measure(u"MMMM", mono), 0.01);
    // Asked again, the same answer.
    EXPECT_EQ(TextWidth::measure(u"- ", regular), dash);
    // Text outside the Basic Multilingual Plane and unpaired surrogates measure too.
    EXPECT_GT(TextWidth::measure(u"\U0001D4B3 ", regular), 0);
    EXPECT_GE(TextWidth::measure(std::u16string(1, char16_t(0xD800)), regular), 0);
}

}  // namespace
}  // namespace tolva
