/*
 * Checks the translation from the parser's positions, which are lines and UTF-8 byte columns
 * counted from 1, to offsets in UTF-16 text. Constructing a SourceMap splits the text into lines
 * and records each one's start, length, text and whether it is plain ASCII; offset() and range()
 * then look positions up in those tables. The line split has to match the parser's, because one
 * line more or less would shift every later position. Each test builds its own maps and shares no
 * state.
 */
#include <gtest/gtest.h>

#include <string>

#include "App/Editing/SourceMap.hpp"

using namespace std::string_literals;

namespace tolva {
namespace {

TEST(SourceMap, SplitsLinesWhereTheParserDoes) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::size_t> starts;
        std::vector<std::size_t> lengths;
    };
    const Case cases[] = {
        {"LF", u"ab\ncd", {0, 3}, {2, 2}},
        {"lone CR", u"ab\rcd", {0, 3}, {2, 2}},
        {"CR LF is one terminator", u"ab\r\ncd", {0, 4}, {2, 2}},
        {"LF CR is two", u"ab\n\rcd", {0, 3, 4}, {2, 0, 2}},
        {"trailing terminator gives an empty last line", u"a\n", {0, 2}, {1, 0}},
        {"empty lines", u"\n\r\r\n", {0, 1, 2, 4}, {0, 0, 0, 0}},
        {"empty text", u"", {0}, {0}},
        {"other separators are not line ends", u"a\u2028b\u0085c\fd", {0}, {7}},
    };
    for (const Case& c : cases) {
        const SourceMap map(c.text);
        EXPECT_EQ(map.starts, c.starts) << c.name;
        EXPECT_EQ(map.lengths, c.lengths) << c.name;
        EXPECT_EQ(map.length, c.text.size()) << c.name;
    }
}

TEST(SourceMap, OneMoreLineEndWhereTheParserIsGivenOne) {
    struct Case {
        const char* name;
        std::u16string text;
        std::size_t breakAt;
        std::vector<std::size_t> starts;
        std::vector<std::size_t> lengths;
    };
    const Case cases[] = {
        {"inside a line", u"ab\u2028cd\nef", 3, {0, 3, 6}, {3, 2, 2}},
        {"at a line start adds none", u"ab\ncd", 3, {0, 3}, {2, 2}},
        {"zero adds none", u"ab", 0, {0}, {2}},
        {"at the end of the text", u"ab\u2028", 3, {0, 3}, {3, 0}},
        {"past the end adds none", u"ab", 9, {0}, {2}},
    };
    for (const Case& c : cases) {
        const SourceMap map(c.text, c.breakAt);
        EXPECT_EQ(map.starts, c.starts) << c.name;
        EXPECT_EQ(map.lengths, c.lengths) << c.name;
    }
    EXPECT_EQ(SourceMap(u"x\u2028\u00e9z", 2).offset({2, 3}), 3u);
}

// Ordinary units are skipped four at a time: a line end, or a unit that is not plain ASCII, at
// any place around that step is still seen.
TEST(SourceMap, EveryUnitIsSeenWhereverItFalls) {
    struct Case {
        const char* name;
        std::u16string unit;
        std::size_t lines;  // 2 when the unit ends a line
        // NUL clears this although it is an ASCII code, since it counts as three bytes and columns
        // no longer equal units.
        bool ascii;         // whether the first line stays plain ASCII
        int bytes;          // the UTF-8 bytes the parser counts for the unit
    };
    const Case cases[] = {
        {"LF", u"\n", 2, true, 1},
        {"CR", u"\r", 2, true, 1},
        {"CR LF", u"\r\n", 2, true, 2},
        {"NUL", std::u16string(1, u'\0'), 1, false, 3},
        {"tab", u"\t", 1, true, 1},
        {"form feed", u"\f", 1, true, 1},
        {"the unit after CR", u"\u000E", 1, true, 1},
        {"DEL", u"\u007F", 1, true, 1},
        {"first non-ASCII unit", u"\u0080", 1, false, 2},
        {"e acute", u"\u00E9", 1, false, 2},
    };
    for (const Case& c : cases) {
        // Zero to nine leading units put the tested unit at every place within a step of four, in
        // the first step and in later ones.
        for (std::size_t before = 0; before <= 9; ++before) {
            const std::u16string text = std::u16string(before, u'a') + c.unit + u"bcdefgh";
            const SourceMap map(text);
            ASSERT_EQ(map.starts.size(), c.lines) << c.name << " after " << before;
            EXPECT_EQ(map.ascii[0], c.ascii) << c.name << " after " << before;
            if (c.lines == 2) {
                EXPECT_EQ(map.lengths[0], before) << c.name << " after " << before;
                EXPECT_EQ(map.starts[1], before + c.unit.size()) << c.name << " after " << before;
                EXPECT_EQ(map.lengths[1], 7u) << c.name << " after " << before;
            } else {
                EXPECT_EQ(map.lengths[0], text.size()) << c.name << " after " << before;
                // "b" follows the unit: on a non-ASCII line it is found through the byte table.
                const int column = static_cast<int>(before) + c.bytes + 1;
                // The units in this branch are one UTF-16 unit long, so "b" is at before + 1
                // whatever the byte count. With two leading units and e acute, column 2 + 2 + 1 =
                // 5 maps to offset 3.
                EXPECT_EQ(map.offset({1, column}), before + 1) << c.name << " after " << before;
            }
        }
    }
}

// The break must be honoured even where no unit stands out: each position inside the 16 letters is
// tried, and the two lengths add up to the whole text.
TEST(SourceMap, AnAddedLineEndInsideARunOfOrdinaryUnits) {
    const std::u16string text = u"abcdefghijklmnop";
    for (std::size_t breakAt = 1; breakAt < text.size(); ++breakAt) {
        const SourceMap map(text, breakAt);
        EXPECT_EQ(map.starts, (std::vector<std::size_t>{0, breakAt})) << breakAt;
        EXPECT_EQ(map.lengths, (std::vector<std::size_t>{breakAt, text.size() - breakAt}))
            << breakAt;
    }
}

TEST(SourceMap, LineTextsAndASCII) {
    const SourceMap map(u"ab\r\n\u00e9x\rz\0y"s);
    ASSERT_EQ(map.lines.size(), 3u);
    EXPECT_EQ(map.lines[0], u"ab");
    EXPECT_EQ(map.lines[1], u"\u00e9x");
    // The explicit length is needed because a view made from the pointer alone would stop at the
    // NUL.
    EXPECT_EQ(map.lines[2], std::u16string_view(u"z\0y", 3));
    EXPECT_EQ(map.ascii, (std::vector<bool>{true, false, false}));
    // Copies share the text the lines view.
    const SourceMap copy = map;
    // The same address, not just equal text, so the views in a copy do not rely on a buffer of
    // their own.
    EXPECT_EQ(copy.lines[1].data(), map.lines[1].data());
}

TEST(SourceMap, Offsets) {
    struct Case {
        const char* name;
        std::u16string text;
        SourcePosition position;
        std::size_t offset;
    };
    const Case cases[] = {
        {"line 0", u"ab\ncd", {0, 5}, 0},
        {"first character", u"ab\ncd", {1, 1}, 0},
        {"column 0 is the line start", u"ab\ncd", {2, 0}, 3},
        {"second line", u"ab\ncd", {2, 2}, 4},
        {"past the last line", u"ab\ncd", {3, 1}, 5},
        {"column past the line end", u"ab\ncd", {1, 1000}, 2},
        {"after a lone CR", u"ab\rcd", {2, 2}, 4},
        {"after CR LF", u"ab\r\ncd", {2, 1}, 4},
        {"column past the end stops before CR LF", u"ab\r\ncd", {1, 9}, 2},
        {"two-byte and three-byte characters", u"\u00e9\u2026x", {1, 6}, 2},
        {"a column inside a character stops before it", u"\u00e9\u2026x", {1, 4}, 1},
        {"astral character is four bytes and two units", u"\U0001F600x", {1, 5}, 2},
        {"unpaired surrogate reaches the parser as three bytes", u"\xD800x"s, {1, 4}, 1},
        {"NUL is read as U+FFFD", u"a\0b"s, {1, 5}, 2},
        {"byte order mark takes three bytes", u"\uFEFF# x", {1, 4}, 1},
        {"a column inside an astral character stops before it", u"a\U0001F600x", {1, 4}, 1},
        {"a column just after an astral character", u"a\U0001F600x", {1, 6}, 3},
        {"column past the end of a non-ASCII line", u"\u00e9x\r\ny", {1, 50}, 2},
        {"exact end of a non-ASCII line", u"x\u00e9\ny", {1, 4}, 2},
        {"non-ASCII line after others", u"ab\ncd\n\u00e9\u00e9z\n", {3, 5}, 8},
        {"unpaired surrogate at the line end", u"a\xD800\nb"s, {1, 5}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(SourceMap(c.text).offset(c.position), c.offset) << c.name;
}

// The parser's end column is inclusive, so the end offset is looked up one column later, and a
// TextRange holds an offset and a length. Columns 1 to 7 of "# Title" give {0, 7}.
TEST(SourceMap, RangesEndOneColumnAfterTheParsersLastCharacter) {
    const SourceMap map(u"# Title\nnext");
    EXPECT_EQ(map.range(SourceRange{{1, 1}, {1, 7}}), (TextRange{0, 7}));
    EXPECT_EQ(map.range(SourceRange{{1, 3}, {2, 4}}), (TextRange{2, 10}));
    // End column 0 becomes column 1, the same place as the start, so this is a valid empty range
    // and not a reversed one.
    EXPECT_EQ(map.range(SourceRange{{2, 1}, {2, 0}}), (TextRange{8, 0}));
    EXPECT_EQ(map.range(SourceRange{{2, 3}, {1, 2}}), std::nullopt);  // end before start
    EXPECT_EQ(map.range(SourceRange{}), std::nullopt);                // no range
    EXPECT_EQ(map.range(std::optional<SourceRange>()), std::nullopt);
}

}  // namespace
}  // namespace tolva
