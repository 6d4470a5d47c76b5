/*
 * Exercises newline, indent and toggleWrap, which take a text and a selection and answer with an
 * Edit, or for the first two perhaps with nullopt. An Edit's range counts UTF-16 units in the old
 * text, its selection in the resulting one. The tables compare whole Edits, so a different edit
 * that leads to the same text also fails. Where a test needs the resulting text, applied()
 * performs the edit on a string.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "App/Editing/EditAssist.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

// Readable failure messages: the edit's ranges and its replacement as UTF-8.
void PrintTo(const EditAssist::Edit& edit, std::ostream* out) {
    *out << "{(" << edit.range.location << "," << edit.range.length << ") \""
         << unicode::toUTF8(edit.text) << "\" sel (" << edit.selection.location << ","
         << edit.selection.length << ")}";
}

}  // namespace tolva

namespace {

using tolva::EditAssist;
using tolva::TextRange;
using Edit = EditAssist::Edit;

// The text after an edit, to check that the selection afterwards lies inside it.
std::u16string applied(std::u16string_view text, const Edit& edit) {
    std::u16string result(text.substr(0, edit.range.location));
    result += edit.text;
    // Throws std::out_of_range when the range ends beyond the text, so such an edit fails the
    // test; a range that stops exactly at the end adds nothing.
    result += text.substr(edit.range.end());
    return result;
}

// On an item with content the edit inserts a line break and the next prefix, and the caret lands
// behind them: for "9) nine" at 7, five inserted units give 12. On an item without content it
// deletes the prefix instead, so the caret returns to the start of the line.
TEST(EditAssist, NewlineContinuesOrEndsListsAndQuotes) {
    struct Case {
        const char* name;
        std::u16string text;
        // In UTF-16 units: a dash, a blank and an emoji end at 4, not 3.
        std::size_t caret;
        std::optional<Edit> expected;
    };
    // Numbers grow by one and lose leading zeros. The digit limit applies to the number read, not
    // to the one written: nine nines lead to 1000000000, although a line that starts with ten
    // digits is no list item itself. The inserted break is a lone line feed even where the line
    // ends in CR LF.
    const Case cases[] = {
        {"bullet", u"- item", 6, Edit{{6, 0}, u"\n- ", {9, 0}}},
        {"wide spacing becomes one blank", u"-  item", 7, Edit{{7, 0}, u"\n- ", {10, 0}}},
        {"indentation kept", u"  * a", 5, Edit{{5, 0}, u"\n  * ", {10, 0}}},
        {"tab indentation kept", u"\t+ a", 4, Edit{{4, 0}, u"\n\t+ ", {8, 0}}},
        {"caret mid-item splits it", u"- ab", 3, Edit{{3, 0}, u"\n- ", {6, 0}}},
        {"9) becomes 10)", u"9) nine", 7, Edit{{7, 0}, u"\n10) ", {12, 0}}},
        {"007. becomes 8.", u"007. x", 6, Edit{{6, 0}, u"\n8. ", {10, 0}}},
        {"nine digits", u"999999999. x", 12, Edit{{12, 0}, u"\n1000000000. ", {25, 0}}},
        {"ten digits are no list", u"1234567890. x", 13, std::nullopt},
        {"other-script digits are no list", u"\u0661. x", 4, std::nullopt},
        {"checked task becomes unchecked", u"- [x] done", 10, Edit{{10, 0}, u"\n- [ ] ", {17, 0}}},
        {"numbered task", u"1. [ ] todo", 11, Edit{{11, 0}, u"\n2. [ ] ", {19, 0}}},
        {"second line of the text", u"a\n3) b", 6, Edit{{6, 0}, u"\n4) ", {10, 0}}},
        {"line before a CR LF", u"- a\r\n- b", 3, Edit{{3, 0}, u"\n- ", {6, 0}}},
        {"empty item ends the list", u"- ", 2, Edit{{0, 2}, u"", {0, 0}}},
        {"empty task item", u"a\n3. [ ] ", 9, Edit{{2, 7}, u"", {2, 0}}},
        {"empty item before CR LF", u"- \r\nx", 2, Edit{{0, 2}, u"", {0, 0}}},
        {"item of space separators only", u"- \u3000", 3, Edit{{0, 3}, u"", {0, 0}}},
        {"caret between bullet and blank", u"- a", 1, std::nullopt},
        {"caret at the bullet", u"- a", 0, std::nullopt},
        {"caret in the spacing", u"1.  a", 3, std::nullopt},
        {"caret in the task box", u"- [ ] a", 4, std::nullopt},
        {"quote with a space", u"> quote", 7, Edit{{7, 0}, u"\n> ", {10, 0}}},
        {"quote without a space gains one", u">quote", 6, Edit{{6, 0}, u"\n> ", {9, 0}}},
        {"two levels repeated unchanged", u"> > deep", 8, Edit{{8, 0}, u"\n> > ", {13, 0}}},
        {"quote ending in a tab gains a blank", u">\tq", 3, Edit{{3, 0}, u"\n>\t ", {7, 0}}},
        {"quote holding a list keeps only the prefix", u"> - a", 5, Edit{{5, 0}, u"\n> ", {8, 0}}},
        {"empty quote ends it", u"x\n> ", 4, Edit{{2, 2}, u"", {2, 0}}},
        {"bare quote mark ends it", u">", 1, Edit{{0, 1}, u"", {0, 0}}},
        {"caret inside the quote prefix", u"> a", 1, std::nullopt},
        {"plain paragraph", u"text", 4, std::nullopt},
        {"empty last line", u"- a\n", 4, std::nullopt},
        {"caret beyond the text", u"- a", 4, std::nullopt},
        {"non-BMP item text", u"- \U0001F600", 4, Edit{{4, 0}, u"\n- ", {7, 0}}},
        {"non-BMP before the line", u"\U0001D4B3\n1. x", 7, Edit{{7, 0}, u"\n2. ", {11, 0}}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share one EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditAssist::newline(c.text, {c.caret, 0}), c.expected);
    }
}

TEST(EditAssist, NewlineLeavesASelectionToTheOrdinaryKey) {
    EXPECT_EQ(EditAssist::newline(u"- item", {2, 4}), std::nullopt);
    // Position 6 is the end of the text, where a mere caret continues the list. The length of 1
    // still counts as a selection, so it must not be clamped away first.
    EXPECT_EQ(EditAssist::newline(u"- item", {6, 1}), std::nullopt);
}

// The edit replaces the touched lines whole, including a line break after them. Both ends of the
// selection move with their characters: {1, 11} over item, paragraph and item becomes {5, 15}, as
// the start passes one insertion of four blanks and the end two. A selection that starts on a
// paragraph gives nullopt even if an item follows.
TEST(EditAssist, IndentMovesListItemsAndKeepsTheSelectedText) {
    struct Case {
        const char* name;
        std::u16string text;
        // May reach past the text: {1, 9} on three units counts as {1, 2}, but a start beyond the
        // end gives nullopt.
        TextRange selection;
        bool outdent;
        std::optional<Edit> expected;
    };
    // Outdenting takes one tab or up to four blanks, and stops at a tab that follows blanks. A
    // selection end inside the removed part lands where that part began, so 2 to 7 becomes 0 to 3
    // when four blanks go.
    const Case cases[] = {
        {"tab on a caret", u"- a", {3, 0}, false, Edit{{0, 3}, u"    - a", {7, 0}}},
        {"tab takes the line break along",
         u"- a\nb",
         {0, 0},
         false,
         Edit{{0, 4}, u"    - a\n", {4, 0}}},
        {"tab over a paragraph line",
         u"- a\nplain\n- b",
         {1, 11},
         false,
         Edit{{0, 13}, u"    - a\nplain\n    - b", {5, 15}}},
        {"tab starting on a paragraph", u"plain\n- a", {0, 9}, false, std::nullopt},
        {"tab over CR LF lines",
         u"- a\r\n- b",
         {0, 8},
         false,
         Edit{{0, 8}, u"    - a\r\n    - b", {4, 12}}},
        {"tab with non-BMP text",
         u"- \U0001F600\n- b",
         {2, 6},
         false,
         Edit{{0, 8}, u"    - \U0001F600\n    - b", {6, 10}}},
        {"shift-tab removes one tab only",
         u"\t\t- a",
         {5, 0},
         true,
         Edit{{0, 5}, u"\t- a", {4, 0}}},
        {"shift-tab removes four of six blanks",
         u"      - a",
         {9, 0},
         true,
         Edit{{0, 9}, u"  - a", {5, 0}}},
        {"shift-tab removes blanks before a tab",
         u"  \t- a",
         {6, 0},
         true,
         Edit{{0, 6}, u"\t- a", {4, 0}}},
        {"shift-tab on an unindented item", u"- a", {3, 0}, true, std::nullopt},
        {"shift-tab with the caret in the indentation",
         u"    - a",
         {2, 0},
         true,
         Edit{{0, 7}, u"- a", {0, 0}}},
        {"shift-tab from inside the removed indentation",
         u"    - a\nx",
         {2, 5},
         true,
         Edit{{0, 8}, u"- a\n", {0, 3}}},
        {"shift-tab ending inside the removed indentation",
         u"- a\n    - b",
         {0, 6},
         true,
         Edit{{0, 11}, u"- a\n- b", {0, 4}}},
        {"shift-tab over tabs and blanks",
         u"\t- a\n  - b\n      - c",
         {0, 20},
         true,
         Edit{{0, 20}, u"- a\n- b\n  - c", {0, 13}}},
        {"selection past the end is clamped",
         u"- a",
         {1, 9},
         false,
         Edit{{0, 3}, u"    - a", {5, 2}}},
        {"selection beyond the text", u"- a", {4, 0}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = EditAssist::indent(c.text, c.selection, c.outdent);
        EXPECT_EQ(edit, c.expected);
        if (edit) {
            // Guards the table too: an expected selection running past the new text would pass the
            // comparison above but fail here. Equality is allowed, as a caret may stand at the
            // very end.
            EXPECT_LE(edit->selection.end(), applied(c.text, *edit).size());
        }
    }
}

// Markers count both just outside the selection and at its own ends, so selecting "word" or
// "**word**" leads to the same edit. Otherwise a pair is added, and the selection stays on the
// inner text.
TEST(EditAssist, ToggleWrapAddsOrRemovesMarkers) {
    struct Case {
        const char* name;
        std::u16string text;
        TextRange selection;
        std::u16string marker;
        Edit expected;
    };
    // A shorter marker matches part of a longer one: "*" on "**word**" replaces {1, 6} and leaves
    // "*word*". A marker on one side only does not count, so "word**" gains a full pair. Unlike in
    // indent, a start past the text is clamped: {5, 3} on two units acts as a caret at 2.
    const Case cases[] = {
        {"bold around the selection", u"a **word** b", {4, 4}, u"**", {{2, 8}, u"word", {2, 4}}},
        {"bold markers selected too", u"a **word** b", {2, 8}, u"**", {{2, 8}, u"word", {2, 4}}},
        {"bold wraps a plain word", u"a word b", {2, 4}, u"**", {{2, 4}, u"**word**", {4, 4}}},
        {"italic inside bold takes one asterisk",
         u"**word**",
         {2, 4},
         u"*",
         {{1, 6}, u"word", {1, 4}}},
        {"italic around the selection", u"*word*", {1, 4}, u"*", {{0, 6}, u"word", {0, 4}}},
        {"italic wraps", u"word", {0, 4}, u"*", {{0, 4}, u"*word*", {1, 4}}},
        {"marker only after the selection",
         u"word**",
         {0, 4},
         u"**",
         {{0, 4}, u"**word**", {2, 4}}},
        {"empty selection inserts both markers", u"ab", {1, 0}, u"**", {{1, 0}, u"****", {3, 0}}},
        {"empty selection between markers", u"a****b", {3, 0}, u"**", {{1, 4}, u"", {1, 0}}},
        {"selected empty pair", u"****", {0, 4}, u"**", {{0, 4}, u"", {0, 0}}},
        {"non-BMP between markers",
         u"\U0001F600**\U0001D4B3**\U0001F600",
         {4, 2},
         u"**",
         {{2, 6}, u"\U0001D4B3", {2, 2}}},
        {"non-BMP wrapped", u"\U0001D4B3", {0, 2}, u"*", {{0, 2}, u"*\U0001D4B3*", {1, 2}}},
        {"location past the end is clamped", u"ab", {5, 3}, u"*", {{2, 0}, u"**", {3, 0}}},
        {"length past the end is clamped", u"ab", {1, 10}, u"*", {{1, 1}, u"*b*", {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditAssist::toggleWrap(c.text, c.selection, c.marker), c.expected);
    }
}

TEST(EditAssist, ToggleWrapTwiceRestoresTheText) {
    const std::u16string text = u"say \U0001F600 now";
    // The emoji fills units 4 and 5; once wrapped it lies at {6, 2}, and that selection drives the
    // second toggle.
    const Edit wrap = EditAssist::toggleWrap(text, {4, 2}, u"**");
    const std::u16string wrapped = applied(text, wrap);
    // Stops on a mismatch, since the second toggle only makes sense on correctly wrapped text.
    ASSERT_EQ(wrapped, u"say **\U0001F600** now");
    const Edit unwrap = EditAssist::toggleWrap(wrapped, wrap.selection, u"**");
    EXPECT_EQ(applied(wrapped, unwrap), text);
    // The parentheses keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(unwrap.selection, (TextRange{4, 2}));
}

}  // namespace
