/*
 * Checks where ParseSplit::cuts divides a text and how ParseSplit::lineCount counts its lines. A
 * cut is the byte offset at which a new piece starts, so an empty list means that the text stays
 * whole. The first tests ask for far more pieces than a text can give and so see each permitted
 * place; later ones ask for few and check which places are taken. Named rows drive most tests, and
 * a failing row does not stop the rest.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Shared/ParseSplit.hpp"

using namespace tolva;

namespace {

using Cuts = std::vector<std::size_t>;

// More pieces than any of these texts has bytes: the share is nothing, so every place where a
// cut may go is taken.
constexpr std::size_t everyPlace = 1000;

struct Case {
    const char* name;
    std::string_view text;
    Cuts expected;
};

template <std::size_t N>
void expectCuts(const Case (&cases)[N], std::size_t pieces) {
    for (const Case& c : cases) EXPECT_EQ(ParseSplit::cuts(c.text, pieces), c.expected) << c.name;
}

}  // namespace

TEST(ParseSplit, CutsBeforeALetterAfterAnEmptyLine) {
    // A cut needs a line with nothing on it, not even a blank, and an ASCII letter at the very
    // start of the next line. In the row named several, b and c stand at bytes 3 and 7; two empty
    // lines before c still give one cut.
    const Case cases[] = {
        {"after LF", "para one\n\nnext\n", {10}},
        {"after CR LF", "para one\r\n\r\nnext\r\n", {12}},
        {"capital letter", "para one\n\nNext\n", {10}},
        {"last line without its end", "para one\n\nnext", {10}},
        {"several", "a\n\nb\n\n\nc\n", {3, 7}},
        {"no empty line", "para one\nnext\n", {}},
        {"line of spaces", "para one\n \nnext\n", {}},
        {"line of a tab", "para one\n\t\nnext\n", {}},
        {"digit", "para one\n\n1. item\n", {}},
        {"heading", "para one\n\n# head\n", {}},
        {"bullet", "para one\n\n- item\n", {}},
        {"indented", "para one\n\n next\n", {}},
        {"tab", "para one\n\n\tnext\n", {}},
        {"table row", "para one\n\n|a|\n", {}},
        {"tag", "para one\n\n<div>\n", {}},
        {"letter beyond ASCII", "para one\n\n\xc3\xa9t\xc3\xa9\n", {}},
        {"empty line first", "\nnext\n", {1}},
        {"only empty lines", "\n\n\n", {}},
        {"empty text", "", {}},
    };
    expectCuts(cases, everyPlace);
}

TEST(ParseSplit, NoCutInsideFencedCode) {
    // In the first row the word inside the code starts at byte 10, which must not be listed; the
    // cut is at 20, past the closing fence. A fence closes with its own character, at least as
    // many of them as opened it, at most three spaces in and with nothing but blanks after. One
    // that stays open bars the rest of the text.
    const Case cases[] = {
        {"backticks", "```\ncode\n\nword\n```\n\nlast\n", {20}},
        {"tildes", "~~~\ncode\n\nword\n~~~\n\nlast\n", {20}},
        {"info text", "```c++ x\ncode\n\nword\n```\n\nlast\n", {25}},
        {"opening three spaces in", "   ```\ncode\n\nword\n```\n\nlast\n", {23}},
        {"four spaces in is indented code", "    ```\n\nword\n", {9}},
        {"two backticks open nothing", "``\ncode\n\nword\n", {9}},
        {"in a list item", "- ```\n\nword\n", {7}},
        {"CR LF", "```\r\ncode\r\n\r\nword\r\n```\r\n\r\nlast\r\n", {26}},
        {"never closed", "```\ncode\n\nword\n\nmore\n", {}},
        {"closing fence shorter", "````\ncode\n```\n\nword\n````\n\nlast\n", {26}},
        {"closing fence longer", "```\ncode\n`````\n\nword\n", {16}},
        {"blanks after the closing fence", "```\ncode\n```  \t\n\nword\n", {17}},
        {"text after the closing fence", "```\ncode\n``` x\n\nword\n```\n\nlast\n", {26}},
        {"other fence character", "```\ncode\n~~~\n\nword\n```\n\nlast\n", {24}},
        {"closing three spaces in", "```\ncode\n   ```\n\nword\n", {17}},
        {"closing four spaces in", "```\ncode\n    ```\n\nword\n```\n\nlast\n", {28}},
        {"two in a row", "```\na\n```\n\nword\n~~~\n\nb\n~~~\n\nlast\n", {11, 28}},
        {"comment opener inside", "```\n<!--\n```\n\nword\n", {14}},
    };
    expectCuts(cases, everyPlace);
}

TEST(ParseSplit, NoCutInsideHTMLLeftOpenAcrossEmptyLines) {
    // These blocks end at their own closing mark and not at an empty line, so the place before
    // word is refused while the mark is still to come. A div does end at the empty line, which
    // gives the cut at 7.
    const Case cases[] = {
        {"comment", "<!--\n\nword\n-->\n\nlast\n", {16}},
        {"comment closed on its line", "<!-- c -->\n\nword\n", {12}},
        {"comment closed before text", "<!--\n\nword\n--> after\n\nlast\n", {22}},
        {"comment three spaces in", "   <!--\n\nword\n-->\n\nlast\n", {19}},
        {"comment four spaces in", "    <!--\n\nword\n", {10}},
        {"pre", "<pre>\n\nword\n</pre>\n\nlast\n", {20}},
        {"pre in capitals", "<PRE>\n\nword\n</Pre>\n\nlast\n", {20}},
        {"script", "<script>\n\nword\n</script>\n\nlast\n", {26}},
        {"style", "<style>\n\nword\n</style>\n\nlast\n", {24}},
        {"textarea", "<textarea>\n\nword\n</textarea>\n\nlast\n", {30}},
        {"processing instruction", "<?php\n\nword\n?>\n\nlast\n", {16}},
        {"pre never closed", "<pre>\n\nword\n\nmore\n", {}},
        {"div ends at the empty line", "<div>\n\nword\n", {7}},
        {"fence opener inside", "<!--\n```\n-->\n\nword\n", {14}},
    };
    expectCuts(cases, everyPlace);
}

// Definitions do not keep a text whole: the pieces' parses share them.
TEST(ParseSplit, DefinitionsAreNoHindrance) {
    const Case cases[] = {
        {"link reference definition", "[a]: /u\n\npara\n\nnext\n", {9, 15}},
        {"footnote definition", "x[^1]\n\n[^1]: note\n\nnext\n", {19}},
    };
    expectCuts(cases, everyPlace);
}

TEST(ParseSplit, NoCutForFewerThanTwoPieces) {
    // The text has places at 3 and 6, so the empty result comes from the piece count alone.
    for (std::size_t pieces : {0, 1}) {
        EXPECT_EQ(ParseSplit::cuts("a\n\nb\n\nc\n", pieces), Cuts{}) << pieces << " pieces";
    }
}

TEST(ParseSplit, CutsFallAtEvenSharesAndNoMoreThanThePieces) {
    // "a\n\n" "b\n\n" "c\n\n" "d\n": the places are 3, 6 and 9 of 11 bytes.
    const std::string_view four = "a\n\nb\n\nc\n\nd\n";
    struct Split {
        std::size_t pieces;
        Cuts expected;
    };
    // For 4 pieces the share is 11 / 4 = 2 and the targets are 2, 4 and 6. Byte 6 already serves
    // the second target, so the third takes 9. For 3 pieces the place at 9 is left over, since two
    // cuts make three pieces.
    const Split splits[] = {
        {2, {6}},     // at or after 5
        {3, {3, 6}},  // at or after 3, then 6
        {4, {3, 6, 9}},
        {8, {3, 6, 9}},  // fewer places than pieces
    };
    for (const Split& split : splits) {
        EXPECT_EQ(ParseSplit::cuts(four, split.pieces), split.expected) << split.pieces;
    }

    // A hundred paragraphs of 12 bytes with their empty line: a place every 12 bytes. Each cut
    // is the first place at or after k times the share, text.size() / pieces.
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "word words\n\n";
    ASSERT_EQ(hundred.size(), 1200u);
    // For 7 pieces the targets are multiples of 171: 171 leads to 180 and 342 to 348. Counted from
    // the previous cut instead, the second target would be 351 and the cut 360.
    const Split shares[] = {
        {2, {600}}, {4, {300, 600, 900}}, {7, {180, 348, 516, 684, 864, 1032}},  // share 171
    };
    for (const Split& split : shares) {
        EXPECT_EQ(ParseSplit::cuts(hundred, split.pieces), split.expected) << split.pieces;
    }

    // The places all lie in the first half.
    EXPECT_EQ(ParseSplit::cuts("a\n\nb\n\nparagraph running on to the end\n", 2), Cuts{});
}

TEST(ParseSplit, LineCountEndsALineAtEachLineEnd) {
    struct LineCase {
        const char* name;
        std::string_view text;
        int expected;
    };
    // CR LF is one end, and a CR with no LF after it is an end too. So CR CR LF gives 2, its last
    // two bytes being one end. Text after the last end is not counted.
    const LineCase cases[] = {
        {"empty", "", 0},
        {"no line end", "text", 0},
        {"LF", "a\n", 1},
        {"CR LF", "a\r\n", 1},
        {"lone CR", "a\r", 1},
        {"mixed", "a\rb\r\n\r\nc\n", 4},
        {"empty lines", "\n\n\n", 3},
        {"lone CRs", "\r\r", 2},
        {"CR LF twice", "\r\n\r\n", 2},
        {"LF then CR", "\n\r", 2},
        {"CR then CR LF", "\r\r\n", 2},
        {"text after the last end", "a\nb", 1},
    };
    for (const LineCase& c : cases) EXPECT_EQ(ParseSplit::lineCount(c.text), c.expected) << c.name;
}
