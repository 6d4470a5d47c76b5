/*
 * Pins how stored texts become themes, palettes, faces and paper sizes. Most tests compare the
 * public calls with literal tables or joined name lists, so a renamed, reordered or recoloured
 * entry fails here. Theme resolution is covered twice: first with a plain text and a callback
 * standing for the legacy appearance, then through a Settings object on a file in a temporary
 * folder. That last test is one sequence, in which each expectation depends on the setters called
 * before it.
 */
#include <gtest/gtest.h>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/CodeFont.hpp"
#include "App/Editing/PaperSize.hpp"
#include "App/Editing/TextFont.hpp"
#include "App/Shell/Settings.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

// Exact theme names win whatever the appearance says, and unknown or empty ones fall back to
// latte. Only "coffee" looks further: with the appearance exactly "dark" it becomes roast, and
// with anything else, even "Dark" or a trailing blank, latte.
TEST(AppTheme, ResolvesStoredNames) {
    struct Case {
        const char* name;
        const char* stored;
        std::optional<std::string> appearance;
        AppTheme expected;
    };
    const Case cases[] = {
        {"case name", "ink", std::nullopt, AppTheme::ink},
        {"first case", "latte", "dark", AppTheme::latte},
        {"names are case-sensitive", "Ink", std::nullopt, AppTheme::latte},
        {"empty", "", "dark", AppTheme::latte},
        {"legacy coffee with dark appearance", "coffee", "dark", AppTheme::roast},
        {"legacy coffee without appearance", "coffee", std::nullopt, AppTheme::latte},
        {"legacy coffee with Dark", "coffee", "Dark", AppTheme::latte},
        {"legacy coffee with light", "coffee", "light", AppTheme::latte},
        {"legacy coffee with dark and a blank", "coffee", "dark ", AppTheme::latte},
        {"Coffee is no legacy name", "Coffee", "dark", AppTheme::latte},
    };
    for (const Case& c : cases) {
        // Counts callback calls afresh for each row, since the resulting theme alone would not
        // show a needless read: "latte" with "dark" gives latte either way. The check below wraps
        // the name in a string_view so that texts are compared, not pointers.
        int reads = 0;
        const AppTheme theme = AppTheme::resolve(c.stored, [&] {
            ++reads;
            return c.appearance;
        });
        EXPECT_EQ(theme, c.expected) << c.name;
        // The legacy setting is read on the "coffee" path only.
        EXPECT_EQ(reads, std::string_view(c.stored) == "coffee" ? 1 : 0) << c.name;
    }
    // Leaving out the callback must give the same result as a callback that returns nothing.
    EXPECT_EQ(AppTheme::resolve("coffee"), AppTheme::latte);  // no legacy reader at all
}

// Joining the names into one string checks spelling, order and number together: six light themes,
// then seven dark ones, thirteen in all.
TEST(AppTheme, CasesAndGroups) {
    std::string names;
    for (AppTheme theme : AppTheme::allCases()) names += std::string(theme.rawValue()) + " ";
    EXPECT_EQ(names,
              "latte paper matcha snow rose sky roast espresso midnight graphite forest plum ink ");
    // The sizes are asserted, not just expected, because front() and back() on an empty list are
    // undefined.
    ASSERT_EQ(AppTheme::light().size(), 6u);
    EXPECT_EQ(AppTheme::light().front(), AppTheme::latte);
    EXPECT_EQ(AppTheme::light().back(), AppTheme::sky);
    ASSERT_EQ(AppTheme::dark().size(), 7u);
    EXPECT_EQ(AppTheme::dark().front(), AppTheme::roast);
    EXPECT_EQ(AppTheme::dark().back(), AppTheme::ink);
    // Ties each group to the flag in its palettes, so a theme listed in the wrong group fails even
    // when the group sizes are right.
    for (AppTheme theme : AppTheme::light()) EXPECT_FALSE(theme.palette().dark) << theme.id();
    for (AppTheme theme : AppTheme::dark()) EXPECT_TRUE(theme.palette().dark) << theme.id();
    EXPECT_EQ(AppTheme(AppTheme::plum).id(), "plum");
    EXPECT_EQ(AppTheme::fromRawValue("plum"), AppTheme::plum);
    // An unknown raw value gives nullopt here, where resolve would fall back to latte.
    EXPECT_EQ(AppTheme::fromRawValue("Plum"), std::nullopt);
}

TEST(AppTheme, EveryPaletteHoldsItsColours) {
    struct Case {
        AppTheme theme;
        Palette palette;
    };
    // The values are positional: the dark flag, then ten colour texts. If the order of the
    // palette's members changes, every row has to change with it.
    const Case cases[] = {
        {AppTheme::latte,
         {false, "#ffffff", "#141414", "#6f6e6b", "#e6e5e2", "#f4f4f1", "#141414", "#8a5a2b",
          "#d6d5d1", "#141414", "#ffffff"}},
        {AppTheme::paper,
         {false, "#f8f4ea", "#26221b", "#7d7566", "#e6dfcf", "#efe8d8", "#8a4a24", "#b0522d",
          "#d6cdb8", "#26221b", "#f8f4ea"}},
        {AppTheme::matcha,
         {false, "#f5f8ec", "#1f2a18", "#6b7a5c", "#dfe6cf", "#eaf0da", "#2f4a1f", "#4a7a2a",
          "#c5d2ad", "#1f2a18", "#f5f8ec"}},
        {AppTheme::snow,
         {false, "#fbfbfd", "#1d1d1f", "#6e6e73", "#e5e5ea", "#f1f1f4", "#1d1d1f", "#2f6fdb",
          "#d2d2d7", "#1d1d1f", "#fbfbfd"}},
        {AppTheme::rose,
         {false, "#fdf7f6", "#2b1d1f", "#8a6f73", "#f0e1df", "#f8ecea", "#7a2e3a", "#b4475a",
          "#e6cfcc", "#2b1d1f", "#fdf7f6"}},
        {AppTheme::sky,
         {false, "#f5f9fc", "#13263a", "#5f7387", "#dfe8f0", "#e9f1f7", "#1c4f7a", "#1f6fb2",
          "#c8d6e3", "#13263a", "#f5f9fc"}},
        {AppTheme::roast,
         {true, "#1b1a18", "#ece6dc", "#8f887d", "#34312c", "#252421", "#d9a869", "#d9a869",
          "#4a463f", "#ece6dc", "#1b1a18"}},
        {AppTheme::espresso,
         {true, "#1d1510", "#efe3d3", "#a08f7b", "#3a2c20", "#281d15", "#e0a868", "#e0a060",
          "#5a4533", "#efe3d3", "#1d1510"}},
        {AppTheme::midnight,
         {true, "#161b26", "#e6eaf2", "#8a93a6", "#272f40", "#1e2433", "#8fa8f5", "#7b9cf5",
          "#3a4560", "#e6eaf2", "#161b26"}},
        {AppTheme::graphite,
         {true, "#1e1e20", "#e8e8ea", "#8e8e93", "#333336", "#28282b", "#ffb27a", "#ff9f5a",
          "#48484c", "#e8e8ea", "#1e1e20"}},
        {AppTheme::forest,
         {true, "#141c17", "#e2ece4", "#86998b", "#26332b", "#1b261f", "#9fd3a6", "#7cc48a",
          "#33473a", "#e2ece4", "#141c17"}},
        {AppTheme::plum,
         {true, "#1c1520", "#ece2f0", "#9a8aa3", "#2f2436", "#251c2b", "#d7a7f0", "#c792ea",
          "#46374f", "#ece2f0", "#1c1520"}},
        {AppTheme::ink,
         {true, "#000000", "#e6e6e6", "#7a7a7a", "#222222", "#111111", "#e6c07b", "#e6c07b",
          "#333333", "#e6e6e6", "#000000"}},
    };
    // The loop below visits only the rows of this table, so without the size check a newly added
    // theme could go untested.
    ASSERT_EQ(std::size(cases), AppTheme::allCases().size());
    for (const Case& c : cases) EXPECT_EQ(c.theme.palette(), c.palette) << c.theme.id();
}

// Palettes compare as text, so letter case counts although both spellings name the same colour.
// Only one member is changed, which shows that a single difference is enough.
TEST(AppTheme, PalettesDifferingInOneTextAreNotEqual) {
    Palette changed = AppTheme(AppTheme::latte).palette();
    changed.bar = "#D6D5D1";
    EXPECT_NE(changed, AppTheme(AppTheme::latte).palette());
}

// These names are looked up by exact text, so renaming a case would make a value stored under the
// old name unreadable. The trailing blank after each name keeps neighbours apart in the joined
// string.
TEST(StoredChoices, FacesAndPaperByCaseName) {
    std::string text;
    for (TextFont face : TextFont::allCases()) text += std::string(face.rawValue()) + " ";
    EXPECT_EQ(text, "geist system newYork charter avenir ");
    std::string code;
    for (CodeFont face : CodeFont::allCases()) code += std::string(face.rawValue()) + " ";
    EXPECT_EQ(code, "geistMono sfMono menlo ");
    std::string paper;
    for (PaperSize size : PaperSize::allCases()) paper += std::string(size.id()) + " ";
    EXPECT_EQ(paper, "a4 letter ");
    EXPECT_EQ(TextFont::fromRawValue("newYork"), TextFont::newYork);
    EXPECT_EQ(TextFont::fromRawValue("newyork"), std::nullopt);
    EXPECT_EQ(CodeFont::fromRawValue("menlo"), CodeFont::menlo);
    EXPECT_EQ(PaperSize::fromRawValue("A4"), std::nullopt);
    // Equal hashes for different faces would be legal but would crowd a hash table; a hash that
    // returns one constant fails here.
    EXPECT_NE(std::hash<TextFont>()(TextFont(TextFont::geist)),
              std::hash<TextFont>()(TextFont(TextFont::avenir)));
}

}  // namespace
}  // namespace tolva

// Stands outside the namespaces above, hence the full qualification.
TEST(AppTheme, ResolvesTheStoredThemeWithTheLegacyAppearance) {
    tolva::testing::TempFolder folder;
    tolva::Settings settings(folder / "settings.ini");
    // Nothing has been set yet, so the default theme is expected.
    EXPECT_EQ(tolva::AppTheme::resolve(settings), tolva::AppTheme(tolva::AppTheme::latte));
    settings.setTheme("coffee");
    EXPECT_EQ(tolva::AppTheme::resolve(settings), tolva::AppTheme(tolva::AppTheme::latte));
    // The theme is still "coffee"; adding the appearance alone moves the result from latte to
    // roast.
    settings.setAppearance("dark");
    EXPECT_EQ(tolva::AppTheme::resolve(settings), tolva::AppTheme(tolva::AppTheme::roast));
    // The appearance is still "dark" here, and a current theme name must ignore it.
    settings.setTheme("plum");
    EXPECT_EQ(tolva::AppTheme::resolve(settings), tolva::AppTheme(tolva::AppTheme::plum));
}
