/*
 * Checks the style sheet text a theme's palette produces, comparing the whole string so that a
 * changed colour, variable order or separator fails. The surface colours come from the palette's
 * own values, the token colours and the color-scheme from its dark flag.
 */
#include <gtest/gtest.h>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/Palette.hpp"

namespace tolva {
namespace {

TEST(Palette, CSSOfALightAndADarkTheme) {
    struct Case {
        AppTheme theme;
        const char* css;
    };
    const Case cases[] = {
        {AppTheme::latte,
         ":root{--bg:#ffffff;--fg:#141414;--muted:#6f6e6b;--rule:#e6e5e2;--code-bg:#f4f4f1;"
         "--code-fg:#141414;--accent:#8a5a2b;--bar:#d6d5d1;--box:#141414;--box-fg:#ffffff;"
         "--k:#a2432b;--s:#3f7a3a;--c:#8b867c;--n:#9a5b00;--f:#1f6c8a;--t:#7a4a96}"
         "html{color-scheme:light}"},
        {AppTheme::roast,
         ":root{--bg:#1b1a18;--fg:#ece6dc;--muted:#8f887d;--rule:#34312c;--code-bg:#252421;"
         "--code-fg:#d9a869;--accent:#d9a869;--bar:#4a463f;--box:#ece6dc;--box-fg:#1b1a18;"
         "--k:#e0905f;--s:#a9c27c;--c:#7f786d;--n:#dbaa6a;--f:#7fb7cd;--t:#c9a6d8}"
         "html{color-scheme:dark}"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.theme.palette().css(), c.css) << c.theme.id();
}

// Turning off only the dark flag on a black theme keeps --bg at #000000 but gives --k the same
// #a2432b as the light latte theme.
TEST(Palette, TokenColoursFollowTheDarkFlagOnly) {
    Palette palette = AppTheme(AppTheme::ink).palette();
    palette.dark = false;
    const std::string css = palette.css();
    EXPECT_NE(css.find("--bg:#000000;"), std::string::npos);
    EXPECT_NE(css.find("--k:#a2432b;"), std::string::npos);
    EXPECT_TRUE(css.ends_with("html{color-scheme:light}"));
}

}  // namespace
}  // namespace tolva
