/*
 * Checks the functions that turn stored settings and the document's path into values the program
 * can use. They take plain arguments and return plain results, so no window or display is needed.
 * Unusable input has to give a fixed default instead of an error: unknown names, sizes out of
 * range, a missing file. The last test joins palette and fonts into whole style sheets and
 * compares them as exact strings, so a change to a colour, a font list or the spacing shows up
 * here.
 */
#include <gtest/gtest.h>

#include <limits>

#include "App/Editing/AppTheme.hpp"
#include "App/Shell/EditorValues.hpp"

namespace tolva {
namespace {

TEST(EditorValues, FontsFallBackAndClampTheSize) {
    struct Case {
        const char* text;
        const char* code;
        double size;
        FontSettings expected;
    };
    // Sizes are held to 13 through 22: 40 becomes 22, while 8 and -1e300 become 13, and 17.5 shows
    // that fractions are kept. Names match exactly, so "Geist" with a capital counts as unknown.
    // In that row the result still equals geist because geist is also the fallback.
    const Case cases[] = {
        {"geist", "geistMono", 16, {TextFont::geist, CodeFont::geistMono, 16}},
        {"charter", "menlo", 40, {TextFont::charter, CodeFont::menlo, 22}},
        {"avenir", "sfMono", 8, {TextFont::avenir, CodeFont::sfMono, 13}},
        {"comic", "courier", 13, {TextFont::geist, CodeFont::geistMono, 13}},
        {"Geist", "", 22, {TextFont::geist, CodeFont::geistMono, 22}},
        {"newYork", "geistMono", 17.5, {TextFont::newYork, CodeFont::geistMono, 17.5}},
        {"system", "geistMono", -1e300, {TextFont::system, CodeFont::geistMono, 13}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorValues::fonts(c.text, c.code, c.size), c.expected)
            << c.text << " " << c.code << " " << c.size;
    }
    // NaN compares false with both limits, so a plain clamp would let it through. It has to become
    // the default 16 instead.
    EXPECT_EQ(
        EditorValues::fonts("geist", "geistMono", std::numeric_limits<double>::quiet_NaN()).size,
        16);
}

TEST(EditorValues, PaperIsLetterOnlyForExactlyLetter) {
    struct Case {
        const char* stored;
        PaperSize paper;
    };
    // The comparison is exact: a capital or a trailing space already gives A4, the same as an
    // empty or unknown value.
    const Case cases[] = {{"letter", PaperSize::letter}, {"a4", PaperSize::a4},
                          {"Letter", PaperSize::a4},     {"x", PaperSize::a4},
                          {"", PaperSize::a4},           {"letter ", PaperSize::a4}};
    for (const Case& c : cases) EXPECT_EQ(EditorValues::paper(c.stored), c.paper) << c.stored;
}

TEST(EditorValues, BaseDirIsTheFilesFolderOrHome) {
    EXPECT_EQ(EditorValues::baseDir(std::filesystem::path("/docs/trip/notes.md"), "/home/u"),
              "/docs/trip");
    EXPECT_EQ(EditorValues::baseDir(std::nullopt, "/home/u"), "/home/u");
}

TEST(EditorValues, ProposedExportNames) {
    using Kind = EditorValues::ExportKind;
    struct Case {
        std::optional<std::filesystem::path> file;
        Kind kind;
        const char* name;
    };
    // A name without an extension, such as README, simply gains the new one. The folder part is
    // dropped in each case.
    const Case cases[] = {
        {std::nullopt, Kind::pdf, "Untitled.pdf"},
        {std::nullopt, Kind::html, "Untitled.html"},
        {"/docs/Trip Notes.markdown", Kind::pdf, "Trip Notes.pdf"},
        {"/docs/notes.md", Kind::html, "notes.html"},
        {"/docs/archive.tar.md", Kind::pdf, "archive.tar.pdf"},  // only the last extension goes
        {"/docs/README", Kind::pdf, "README.pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorValues::proposedExportName(c.file, c.kind), c.name)
            << (c.file ? c.file->string() : "untitled");
    }
}

// The preview's and the HTML export's CSS, byte for byte, for a light and a dark theme.
TEST(EditorValues, PreviewAndExportCSS) {
    // The style sheet's body size is one pixel above the setting: 18 here gives the 19px below,
    // and the default 16 gives 17px in the roast case.
    const FontSettings fonts{TextFont::charter, CodeFont::menlo, 18};
    const std::string latteFonts =
        "body{font-family:Charter,'Iowan Old Style',Georgia,serif;font-size:19px}"
        "code,kbd,pre code,pre .lang{font-family:Menlo,ui-monospace,monospace}";
    const std::string lattePalette =
        ":root{--bg:#ffffff;--fg:#141414;--muted:#6f6e6b;--rule:#e6e5e2;--code-bg:#f4f4f1;"
        "--code-fg:#141414;--accent:#8a5a2b;--bar:#d6d5d1;--box:#141414;--box-fg:#ffffff;"
        "--k:#a2432b;--s:#3f7a3a;--c:#8b867c;--n:#9a5b00;--f:#1f6c8a;--t:#7a4a96}"
        "html{color-scheme:light}";
    const Palette latte = AppTheme(AppTheme::latte).palette();
    EXPECT_EQ(EditorValues::exportCSS(latte, fonts), lattePalette + latteFonts);
    // The preview differs from the export only by this last rule, the padding around the page.
    EXPECT_EQ(EditorValues::previewCSS(latte, fonts),
              lattePalette + latteFonts + "main{padding:40px 36px 96px}");

    const Palette roast = AppTheme(AppTheme::roast).palette();
    // Empty braces take the default fonts, so this also pins what a user without font settings
    // sees.
    const std::string preview = EditorValues::previewCSS(roast, {});
    EXPECT_EQ(preview,
              ":root{--bg:#1b1a18;--fg:#ece6dc;--muted:#8f887d;--rule:#34312c;--code-bg:#252421;"
              "--code-fg:#d9a869;--accent:#d9a869;--bar:#4a463f;--box:#ece6dc;--box-fg:#1b1a18;"
              "--k:#e0905f;--s:#a9c27c;--c:#7f786d;--n:#dbaa6a;--f:#7fb7cd;--t:#c9a6d8}"
              "html{color-scheme:dark}"
              "body{font-family:'Geist',-apple-system,system-ui,sans-serif;font-size:17px}"
              "code,kbd,pre code,pre .lang{font-family:'Geist Mono',ui-monospace,Menlo,monospace}"
              "main{padding:40px 36px 96px}");
}

}  // namespace
}  // namespace tolva
