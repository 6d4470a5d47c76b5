/*
 * Checks that the base attributes LiveStyle derives from a palette and font settings are one font,
 * one foreground colour and one paragraph style, compared as a single value so that a stray
 * further attribute fails too.
 */
#include <gtest/gtest.h>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/LiveStyle.hpp"

namespace tolva {
namespace {

TEST(LiveStyle, BaseHoldsExactlyFontColourAndParagraph) {
    const LiveStyle style{AppTheme(AppTheme::roast).palette(),
                          FontSettings{TextFont::system, CodeFont::sfMono, 18}};
    TextAttributes expected;
    expected.font = FontDescription{"system-ui", "", 18, 400, false};
    expected.foreground = Color{0xec / 255.0, 0xe6 / 255.0, 0xdc / 255.0, 1};
    ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = 1.22;
    paragraph.paragraphSpacing = 2;
    expected.paragraphStyle = paragraph;
    EXPECT_EQ(style.base(), expected);
}

}  // namespace
}  // namespace tolva
