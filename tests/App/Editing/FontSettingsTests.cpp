/*
 * Pins down how a text font, a code font and a size turn into face names, font descriptions and
 * CSS. Where a face is not installed, font() answers with a generic family. Its results stay in a
 * cache that separate FontSettings values share, so a lookup in one test can affect a later one in
 * the same process. The test that registers the Geist files therefore depends on which sizes were
 * asked for before.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "App/Editing/FontSettings.hpp"
#include "Platform/Resources.hpp"

namespace tolva {
namespace {

// The 16 is a filler: faceName takes no size, and font gets its own as an argument.
FontSettings faces(TextFont text, CodeFont code) { return FontSettings{text, code, 16}; }

// Geist and Avenir change face at 490, 590 and 690, Charter and Menlo only at 590. Rows sit on
// both sides of a limit, so 589 is still Charter-Roman and 590 already Charter-Bold.
TEST(FontSettings, FaceNamesByWeight) {
    struct Case {
        const char* name;
        FontSettings fonts;
        bool mono;
        double weight;
        // nullopt for the system, newYork and sfMono choices, which have no face name.
        std::optional<std::string> face;
    };
    const FontSettings geist = faces(TextFont::geist, CodeFont::geistMono);
    const Case cases[] = {
        {"geist 0", geist, false, 0, "Geist-Regular"},
        {"geist 489", geist, false, 489, "Geist-Regular"},
        {"geist 490", geist, false, 490, "Geist-Medium"},
        {"geist 589", geist, false, 589, "Geist-Medium"},
        {"geist 590", geist, false, 590, "Geist-SemiBold"},
        {"geist 650", geist, false, 650, "Geist-SemiBold"},
        {"geist 689", geist, false, 689, "Geist-SemiBold"},
        {"geist 690", geist, false, 690, "Geist-Bold"},
        {"geist 700", geist, false, 700, "Geist-Bold"},
        {"geistMono 400", geist, true, 400, "GeistMono-Regular"},
        {"geistMono 650", geist, true, 650, "GeistMono-SemiBold"},
        {"geistMono 700", geist, true, 700, "GeistMono-Bold"},
        {"charter 589", faces(TextFont::charter, CodeFont::menlo), false, 589, "Charter-Roman"},
        {"charter 590", faces(TextFont::charter, CodeFont::menlo), false, 590, "Charter-Bold"},
        {"menlo 589", faces(TextFont::charter, CodeFont::menlo), true, 589, "Menlo-Regular"},
        {"menlo 590", faces(TextFont::charter, CodeFont::menlo), true, 590, "Menlo-Bold"},
        {"avenir 489", faces(TextFont::avenir, CodeFont::sfMono), false, 489, "AvenirNext-Regular"},
        {"avenir 490", faces(TextFont::avenir, CodeFont::sfMono), false, 490, "AvenirNext-Medium"},
        {"avenir 590", faces(TextFont::avenir, CodeFont::sfMono), false, 590,
         "AvenirNext-DemiBold"},
        {"avenir 690", faces(TextFont::avenir, CodeFont::sfMono), false, 690, "AvenirNext-Bold"},
        {"sfMono is the system font", faces(TextFont::avenir, CodeFont::sfMono), true, 700,
         std::nullopt},
        {"system", faces(TextFont::system, CodeFont::sfMono), false, 400, std::nullopt},
        {"newYork", faces(TextFont::newYork, CodeFont::sfMono), false, 400, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fonts.faceName(c.mono, c.weight), c.face) << c.name;
}

// The fallback's weight follows from the requested number, not from the missing face: 589 names
// Charter-Roman, yet falls back to 500. The size 15.5 differs from the 16 in faces(), so it can
// only come from the argument.
TEST(FontSettings, FacesThatAreNotInstalledFallBackToTheSystemFonts) {
    struct Case {
        const char* name;
        FontSettings fonts;
        bool mono;
        double weight;
        FontDescription expected;
    };
    // None of these faces is installed on a plain desktop.
    const Case cases[] = {
        {"charter bold",
         faces(TextFont::charter, CodeFont::menlo),
         false,
         700,
         {"system-ui", "", 15.5, 700, false}},
        {"charter at 589 is medium",
         faces(TextFont::charter, CodeFont::menlo),
         false,
         589,
         {"system-ui", "", 15.5, 500, false}},
        {"avenir semibold",
         faces(TextFont::avenir, CodeFont::menlo),
         false,
         650,
         {"system-ui", "", 15.5, 600, false}},
        {"menlo bold",
         faces(TextFont::charter, CodeFont::menlo),
         true,
         700,
         {"monospace", "", 15.5, 700, true}},
        {"menlo regular",
         faces(TextFont::charter, CodeFont::menlo),
         true,
         400,
         {"monospace", "", 15.5, 400, true}},
        {"system",
         faces(TextFont::system, CodeFont::sfMono),
         false,
         400,
         {"system-ui", "", 15.5, 400, false}},
        {"sfMono",
         faces(TextFont::system, CodeFont::sfMono),
         true,
         650,
         {"monospace", "", 15.5, 600, true}},
        {"newYork is the serif design",
         faces(TextFont::newYork, CodeFont::sfMono),
         false,
         700,
         {"serif", "", 15.5, 700, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fonts.font(c.mono, 15.5, c.weight), c.expected) << c.name;
}

TEST(FontSettings, TheCacheKeysOnTheExactSizeAndWeight) {
    const FontSettings fonts = faces(TextFont::system, CodeFont::sfMono);
    // Held by reference because the address shows whether a lookup met an existing entry. It is
    // read again after further entries were added, so cached descriptions must stay in place while
    // the cache grows.
    const FontDescription& first = fonts.font(false, 16, 400);
    EXPECT_EQ(&fonts.font(false, 16, 400), &first);
    // Another value with the same faces shares the cache; the receiver's size is not used.
    const FontSettings other{TextFont::system, CodeFont::geistMono, 20};
    EXPECT_EQ(&other.font(false, 16, 400), &first);
    // Sizes are not rounded for the key: a difference of 1e-7 makes a new entry.
    EXPECT_NE(&fonts.font(false, 16.0000001, 400), &first);
    EXPECT_NE(&fonts.font(false, 16, 401), &first);
    EXPECT_EQ(fonts.font(false, 16, 401), first);  // same font, its own entry
    // The mono flag selects the code font, so the same size and weight still lead to another
    // entry.
    EXPECT_NE(&fonts.font(true, 16, 400), &first);
}

// Geist is found once its file is registered for the process; a fallback made before that
// stays in the cache.
TEST(FontSettings, GeistAfterRegistrationAndTheFallbackBeforeIt) {
    const FontSettings fonts = faces(TextFont::geist, CodeFont::geistMono);
    // Must run before the files are registered. No other test here uses 14.25, so this lookup is
    // the one that puts the fallback into the cache.
    const FontDescription before = fonts.font(false, 14.25, 700);
    EXPECT_EQ(before, (FontDescription{"system-ui", "", 14.25, 700, false}));

    const std::filesystem::path sans = Resources::path("fonts/Geist-Variable.ttf");
    const std::filesystem::path mono = Resources::path("fonts/GeistMono-Variable.ttf");
    // Placed after the fallback check, so that part runs even without the files.
    if (!std::filesystem::exists(sans) || !std::filesystem::exists(mono)) {
        GTEST_SKIP() << "the Geist font files were not fetched";
    }
    // A null configuration means fontconfig's current one, and the added fonts remain there for
    // later tests in the process. The cast is needed because FcChar8 is an unsigned char.
    ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(sans.c_str())));
    ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(mono.c_str())));

    // Same key as before the registration, so the cached fallback comes back although Geist can
    // now be found.
    EXPECT_EQ(fonts.font(false, 14.25, 700), before);
    struct Case {
        bool mono;
        double weight;
        FontDescription expected;
    };
    // No earlier test here asks font() for Geist at size 16; such a lookup would have cached the
    // fallback and made these rows fail. The resulting weight is the step, not the request: 489
    // gives 400 and 650 gives 600.
    const Case cases[] = {
        {false, 489, {"Geist", "Geist-Regular", 16, 400, false}},
        {false, 490, {"Geist", "Geist-Medium", 16, 500, false}},
        {false, 650, {"Geist", "Geist-SemiBold", 16, 600, false}},
        {false, 700, {"Geist", "Geist-Bold", 16, 700, false}},
        {true, 400, {"Geist Mono", "GeistMono-Regular", 16, 400, true}},
        {true, 700, {"Geist Mono", "GeistMono-Bold", 16, 700, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fonts.font(c.mono, 16, c.weight), c.expected) << c.expected.name;
    }
}

// The CSS size is the whole part of the setting plus one: 16.9 becomes 16 and then 17px, where
// rounding would give 18px. It stands in the body rule only.
TEST(FontSettings, CSS) {
    struct Case {
        const char* name;
        FontSettings fonts;
        // When false, the font-size declaration is left out, whatever size the settings hold.
        bool includeSize;
        // A row's adjacent literals join into one string, so the code rule must follow the body
        // rule with nothing between them.
        const char* css;
    };
    const Case cases[] = {
        {"geist with size",
         {TextFont::geist, CodeFont::geistMono, 16},
         true,
         "body{font-family:'Geist',-apple-system,system-ui,sans-serif;font-size:17px}"
         "code,kbd,pre code,pre .lang{font-family:'Geist Mono',ui-monospace,Menlo,monospace}"},
        {"size is truncated before adding one",
         {TextFont::geist, CodeFont::geistMono, 16.9},
         true,
         "body{font-family:'Geist',-apple-system,system-ui,sans-serif;font-size:17px}"
         "code,kbd,pre code,pre .lang{font-family:'Geist Mono',ui-monospace,Menlo,monospace}"},
        {"size 13",
         {TextFont::system, CodeFont::sfMono, 13},
         true,
         "body{font-family:-apple-system,system-ui,sans-serif;font-size:14px}"
         "code,kbd,pre code,pre .lang{font-family:ui-monospace,'SF Mono',Menlo,monospace}"},
        {"without size",
         {TextFont::newYork, CodeFont::menlo, 22},
         false,
         "body{font-family:ui-serif,'New York',Georgia,serif}"
         "code,kbd,pre code,pre .lang{font-family:Menlo,ui-monospace,monospace}"},
        {"charter",
         {TextFont::charter, CodeFont::menlo, 22},
         false,
         "body{font-family:Charter,'Iowan Old Style',Georgia,serif}"
         "code,kbd,pre code,pre .lang{font-family:Menlo,ui-monospace,monospace}"},
        {"avenir",
         {TextFont::avenir, CodeFont::geistMono, 22},
         true,
         "body{font-family:'Avenir Next',-apple-system,sans-serif;font-size:23px}"
         "code,kbd,pre code,pre .lang{font-family:'Geist Mono',ui-monospace,Menlo,monospace}"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fonts.css(c.includeSize), c.css) << c.name;
}

TEST(FontSettings, EqualityComparesSizeNumerically) {
    // The integer literal converts to the field's floating type, so both sides hold the same size.
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((FontSettings{TextFont::geist, CodeFont::menlo, 16}),
              (FontSettings{TextFont::geist, CodeFont::menlo, 16.0}));
    // A different code font alone makes two values unequal.
    EXPECT_NE((FontSettings{TextFont::geist, CodeFont::menlo, 16}),
              (FontSettings{TextFont::geist, CodeFont::sfMono, 16}));
}

}  // namespace
}  // namespace tolva
