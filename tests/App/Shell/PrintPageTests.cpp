#include <gtest/gtest.h>

#include "App/Editing/AppTheme.hpp"
#include "App/Shell/PrintPage.hpp"

using tolva::AppTheme;
using tolva::CodeFont;
using tolva::FontSettings;
using tolva::PaperSize;
using tolva::PrintPage;
using tolva::TextFont;

namespace {

constexpr const char* printPaletteCSS =
    ":root{--bg:#ffffff;--fg:#141414;--muted:#6f6e6b;--rule:#e6e5e2;--code-bg:#f4f4f1;"
    "--code-fg:#141414;--accent:#8a5a2b;--bar:#d6d5d1;--box:#141414;--box-fg:#ffffff;"
    "--k:#a2432b;--s:#3f7a3a;--c:#8b867c;--n:#9a5b00;--f:#1f6c8a;--t:#7a4a96}"
    "html{color-scheme:light}";

constexpr const char* printRules =
    "html,body{-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"
    "body{font-size:11pt;line-height:1.65}\n"
    "main{max-width:none;padding:0}\n"
    "main>:first-child{margin-top:0!important}\n"
    "main>:last-child{margin-bottom:0!important}\n"
    "pre,table,img,blockquote,.alert,.math,tr{break-inside:avoid}\n"
    "h1,h2,h3,h4{break-after:avoid}";

}  // namespace

TEST(PrintPage, RulesAreTheSevenLinesByteForByte) {
    EXPECT_EQ(PrintPage::rules, printRules);
    EXPECT_EQ(PrintPage::rules.size(), 315u);
    EXPECT_NE(PrintPage::rules.front(), '\n');
    EXPECT_NE(PrintPage::rules.back(), '\n');
}

TEST(PrintPage, PaletteIsLatteWhateverTheTheme) {
    EXPECT_EQ(PrintPage::palette(), AppTheme(AppTheme::latte).palette());
    EXPECT_FALSE(PrintPage::palette().dark);
}

// The faces reach the page, the size never does; nothing stands between the three parts.
TEST(PrintPage, CSSIsPaletteFacesAndRules) {
    struct Case {
        const char* name;
        FontSettings fonts;
        std::string css;
    };
    const Case cases[] = {
        {"default faces", FontSettings{TextFont::geist, CodeFont::geistMono, 16},
         std::string(printPaletteCSS) +
             "body{font-family:'Geist',-apple-system,system-ui,sans-serif}"
             "code,kbd,pre code,pre .lang{font-family:'Geist Mono',ui-monospace,Menlo,monospace}" +
             printRules},
        {"other faces at the largest size", FontSettings{TextFont::charter, CodeFont::menlo, 22},
         std::string(printPaletteCSS) +
             "body{font-family:Charter,'Iowan Old Style',Georgia,serif}"
             "code,kbd,pre code,pre .lang{font-family:Menlo,ui-monospace,monospace}" +
             printRules},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintPage::css(c.fonts), c.css) << c.name;
}

TEST(PrintPage, OnlyExactClosedDetailsAreOpened) {
    struct Case {
        const char* name;
        const char* page;
        const char* printed;
    };
    const Case cases[] = {
        {"closed", "<details><summary>s</summary>x</details>",
         "<details open><summary>s</summary>x</details>"},
        {"already open", "<details open><summary>s</summary></details>",
         "<details open><summary>s</summary></details>"},
        {"capitals stay", "<DETAILS><summary>s</summary></DETAILS>",
         "<DETAILS><summary>s</summary></DETAILS>"},
        {"several and nested", "<details>a<details>b</details></details><details>",
         "<details open>a<details open>b</details></details><details open>"},
        {"closing tag stays", "</details>", "</details>"},
        {"with an attribute stays", "<details class=\"x\">", "<details class=\"x\">"},
        {"escaped text stays", "&lt;details&gt;", "&lt;details&gt;"},
        {"at both ends", "<details>mid<details>", "<details open>mid<details open>"},
        {"cut short stays", "<details", "<details"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintPage::openDetails(c.page), c.printed) << c.name;
}

TEST(PrintPage, GeometryOfEachPaper) {
    const PrintPage::Geometry a4 = PrintPage::geometry(PaperSize::a4);
    const PrintPage::Geometry letter = PrintPage::geometry(PaperSize::letter);
    EXPECT_EQ(a4, (PrintPage::Geometry{595, 842, 54}));
    EXPECT_EQ(letter, (PrintPage::Geometry{612, 792, 54}));
    EXPECT_EQ(a4.printableWidth(), 487);
    EXPECT_EQ(a4.printableHeight(), 734);
    EXPECT_EQ(letter.printableWidth(), 504);
    EXPECT_EQ(letter.printableHeight(), 684);
}
