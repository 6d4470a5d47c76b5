/*
 * Runs Markdown through the parser and the styler and compares the attributes that come out with
 * literal expectations. The block and inline tests keep their cases in tables: a fresh storage is
 * styled for each row, then either one character is described or the runs of one key are listed
 * over the whole text. Locations count UTF-16 units, so a character outside the BMP moves what
 * follows by two. The scan tests call Walker's line scans directly and hold them against regular
 * expressions, partly on random lines whose fixed seeds make a failure repeatable.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "App/Editing/Walker.hpp"
#include "Platform/Regex.hpp"
#include "Platform/TextWidth.hpp"
#include "StyleProbe.hpp"

namespace tolva {
namespace {

using probe::describe;
using probe::runs;
using probe::styled;

// Base size 16, latte: fg #141414, muted #6f6e6b, rule #e6e5e2, codeBg #f4f4f1,
// codeFg #141414, accent #8a5a2b, bar #d6d5d1. Weights snap: 650 is set as 600.
struct Case {
    // Printed when the row fails. All rows of a table share one assertion, so the line number
    // alone does not tell which row it was.
    const char* name;
    std::u16string text;
    std::u16string probe;  // the character described is the first unit of its first occurrence
    // Compared as a whole, so an attribute that turns up without being listed fails the row just
    // as a wrong value does.
    std::string expected;
};

// Styles each row on its own, so no attribute carries over from one row to the next. A mismatch is
// reported and the loop goes on, which shows all the wrong rows of a table in one run.
void checkCases(const Case* cases, std::size_t count, bool withParagraph) {
    for (std::size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        // The probe has to be long enough for its first occurrence to be the intended one. In "-
        // [x] done" the probe " done" finds the blank at 5, and "done" finds the d at 6.
        const std::size_t at = c.text.find(c.probe);
        // A probe that is not in the text would give an index far outside the storage, so the
        // helper returns here and leaves the remaining rows unchecked.
        ASSERT_NE(at, std::u16string::npos) << c.name;
        EXPECT_EQ(describe(styled(c.text), at, withParagraph), c.expected) << c.name;
    }
}

// ---- Blocks ----

TEST(WalkerBlocks, AttributesByKind) {
    // With the base size 16, the heading sizes 30.4, 22.72 and 18.88 are 1.9, 1.42 and 1.18 times
    // the base. Each quote level adds 18 points to both head indents, so two levels read 36,36. An
    // alert keeps the quote's layout and changes the colour of its label and bar, whatever the
    // case of the keyword, while an unknown keyword such as FOO stays a plain quote. A tilde line
    // does not close a backtick fence and is styled as code. An escaped pipe takes the same colour
    // as a pipe that separates cells.
    const Case cases[] = {
        {"h1 title", u"# Title ##", u"Title", "sans 30.4 700 fg=#141414 para=1.05,10,4,0,0,0"},
        {"h1 hashes", u"# Title ##", u"#",
         "sans 30.4 700 fg=#6f6e6b para=1.05,10,4,0,0,0 ul=0 strike=0 marker"},
        {"h2", u"## Sub", u"Sub", "sans 22.72 700 fg=#141414 para=1.05,10,4,0,0,0"},
        {"h3", u"### Three", u"Three", "sans 18.88 600 fg=#141414 para=1.05,6,4,0,0,0"},
        {"h4 muted", u"#### Four", u"Four", "sans 16 600 fg=#6f6e6b para=1.05,6,4,0,0,0"},
        {"h6 muted", u"###### Six", u"Six", "sans 16 600 fg=#6f6e6b para=1.05,6,4,0,0,0"},
        {"setext title", u"Title\n-----", u"Title",
         "sans 22.72 700 fg=#141414 para=1.05,10,4,0,0,0"},
        {"setext underline", u"Title\n-----", u"-",
         "sans 12 400 fg=#6f6e6b para=1.05,10,4,0,0,0 ul=0 strike=0 marker"},
        {"setext level 1", u"Title\n===", u"Title",
         "sans 30.4 700 fg=#141414 para=1.05,10,4,0,0,0"},
        {"thematic break", u"a\n\n***", u"*",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0 ul=0 strike=0 marker deco=hr"},
        {"break in quote", u"> ***", u"*",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,18,18,0 ul=0 strike=0 marker deco=hr"},
        {"quote text", u"> plain", u"plain",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,18,18,0 deco=quote:1:#d6d5d1"},
        {"quote marker", u"> plain", u">",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,18,18,0 ul=0 strike=0 marker deco=quote:1:#d6d5d1"},
        {"nested quote", u"> > x", u"x",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,36,36,0 deco=quote:2:#d6d5d1"},
        {"warning label", u"> [!WARNING]\n> text", u"[!",
         "sans 16 600 fg=#d19a2a para=1.22,0,2,18,18,0 deco=quote:1:#d19a2a"},
        {"warning body", u"> [!WARNING]\n> text", u"text",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,18,18,0 deco=quote:1:#d19a2a"},
        {"note label", u"> [!note]\n> x", u"[!",
         "sans 16 600 fg=#4c8bf5 para=1.22,0,2,18,18,0 deco=quote:1:#4c8bf5"},
        {"tip", u"> [!TIP]", u"[",
         "sans 16 600 fg=#3fa468 para=1.22,0,2,18,18,0 deco=quote:1:#3fa468"},
        {"important", u"> [!IMPORTANT]", u"[",
         "sans 16 600 fg=#9a6cf0 para=1.22,0,2,18,18,0 deco=quote:1:#9a6cf0"},
        {"caution", u"> [!CAUTION]", u"[",
         "sans 16 600 fg=#e0614f para=1.22,0,2,18,18,0 deco=quote:1:#e0614f"},
        {"not an alert", u"> [!FOO]", u"[",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,18,18,0 deco=quote:1:#d6d5d1"},
        {"fence", u"````js\nlet x = 1;\n````", u"`",
         "mono 11.9 400 fg=#6f6e6b para=1.3,0,0,18,18,-18 ul=0 strike=0 lig=0 marker deco=code"},
        {"keyword", u"````js\nlet x = 1;\n````", u"let",
         "mono 14 400 fg=#a2432b para=1.3,0,0,18,18,-18 lig=0 deco=code"},
        {"number", u"````js\nlet x = 1;\n````", u"1",
         "mono 14 400 fg=#9a5b00 para=1.3,0,0,18,18,-18 lig=0 deco=code"},
        {"plain code", u"````js\nlet x = 1;\n````", u"x",
         "mono 14 400 fg=#141414 para=1.3,0,0,18,18,-18 lig=0 deco=code"},
        {"comment slants", u"```js\n// c\n```", u"//",
         "mono 14 400 fg=#8b867c para=1.3,0,0,18,18,-18 slant=0.15 lig=0 deco=code"},
        {"info words", u"```js extra\nlet\n```", u"let",
         "mono 14 400 fg=#a2432b para=1.3,0,0,18,18,-18 lig=0 deco=code"},
        {"no language", u"```\nlet\n```", u"let",
         "mono 14 400 fg=#141414 para=1.3,0,0,18,18,-18 lig=0 deco=code"},
        {"indented", u"    let x", u"let",
         "mono 14 400 fg=#141414 para=1.3,0,0,18,18,-18 lig=0 deco=code"},
        {"tilde after backticks", u"```js\nlet\n~~~", u"~",
         "mono 14 400 fg=#141414 para=1.3,0,0,18,18,-18 lig=0 deco=code"},
        {"code in quote", u"> ```js\n> let\n> ```", u"let",
         "mono 14 400 fg=#3f7a3a para=1.3,0,0,18,18,-18 lig=0 deco=code"},
        {"fence in quote", u"> ```js\n> let\n> ```", u"`",
         "mono 14 400 fg=#3f7a3a para=1.3,0,0,18,18,-18 lig=0 deco=code"},
        {"table head", u"| a | b |\n|:--|--:|\n| x \\| y | z |", u"a",
         "sans 15.04 600 fg=#141414 para=1.22,0,2,0,0,0"},
        {"table pipe", u"| a | b |\n|:--|--:|\n| x \\| y | z |", u"|",
         "sans 15.04 600 fg=#e6e5e2 para=1.22,0,2,0,0,0"},
        {"delimiter row", u"| a | b |\n|:--|--:|\n| x \\| y | z |", u":",
         "sans 15.04 400 fg=#6f6e6b para=1.22,0,2,0,0,0"},
        {"escaped pipe", u"| a | b |\n|:--|--:|\n| x \\| y | z |", u"| y",
         "sans 15.04 400 fg=#e6e5e2 para=1.22,0,2,0,0,0"},
        {"body cell", u"| a | b |\n|:--|--:|\n| x \\| y | z |", u"z",
         "sans 15.04 400 fg=#141414 para=1.22,0,2,0,0,0"},
        {"front matter", u"---\ntitle: x\n---\n# H", u"title",
         "mono 12.88 400 fg=#6f6e6b para=1.22,0,2,0,0,0"},
        {"html block", u"<div>\nx\n</div>", u"x", "mono 14 400 fg=#6f6e6b para=1.22,0,2,0,0,0"},
        {"after non-BMP", u"\U0001D4B3\n\n> [!TIP]\n> \U0001D4B3 x", u"x",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,18,18,0 deco=quote:1:#3fa468"},
    };
    checkCases(cases, std::size(cases), true);
}

TEST(WalkerBlocks, ListMarkersAndTaskBoxes) {
    // Bullets and task boxes stay in the text but turn clear, and a deco value is set on them. In
    // a task item the box takes that role, so the dash is clear without a deco. Ordered numbers
    // stay visible in the muted colour. Checking a box mutes the item's text from its first letter
    // on; the blank after the box keeps the normal colour.
    const Case cases[] = {
        {"checked dash", u"- [x] done", u"-", "sans 16 400 fg=clear"},
        {"checked box", u"- [x] done", u"[", "mono 13 400 fg=clear deco=boxOn"},
        {"checked box end", u"- [x] done", u"]", "mono 13 400 fg=clear deco=boxOn"},
        {"after box", u"- [x] done", u" done", "sans 16 400 fg=#141414"},
        {"done text", u"- [x] done", u"done", "sans 16 400 fg=#6f6e6b"},
        {"ordered task number", u"1. [ ] todo", u"1", "sans 16 400 fg=#6f6e6b"},
        {"ordered task box", u"1. [ ] todo", u"[", "mono 13 400 fg=clear deco=box"},
        {"open task text", u"1. [ ] todo", u"todo", "sans 16 400 fg=#141414"},
        {"ordered", u"2. item", u"2", "sans 16 400 fg=#6f6e6b"},
        {"ordered dot", u"2. item", u".", "sans 16 400 fg=#6f6e6b"},
        {"ordered text", u"2. item", u"item", "sans 16 400 fg=#141414"},
        {"star bullet", u"* item", u"*", "sans 16 400 fg=clear deco=bullet"},
        {"plus bullet", u"+ item", u"+", "sans 16 400 fg=clear deco=bullet"},
        {"nested bullet", u"- a\n  - b", u"- b", "sans 16 400 fg=clear deco=bullet"},
        {"quote in item", u"- > x", u">", "sans 16 400 fg=#6f6e6b deco=quote:1:#d6d5d1"},
        {"after non-BMP", u"\U0001D4B3\n\n- [x] \U0001D4B3", u"[",
         "mono 13 400 fg=clear deco=boxOn"},
    };
    // The paragraph style is left out here. The head indent of a list item is a measured width,
    // which ListItemsHangUnderTheirText compares with the measurement itself.
    checkCases(cases, std::size(cases), false);
}

// The hanging indent is the width of the marker line up to the item's text, in the base text
// font, plus 18 points per quote around the item.
TEST(WalkerBlocks, ListItemsHangUnderTheirText) {
    const FontDescription& sans = probe::style().fonts.font(false, 16, 400);
    struct IndentCase {
        const char* name;
        std::u16string text;
        std::u16string prefix;
        double quoteIndent;
    };
    const IndentCase cases[] = {
        {"bullet", u"- item\n  more", u"- ", 0}, {"ordered", u"10. item", u"10. ", 0},
        {"task", u"- [ ] item", u"- [ ] ", 0},   {"in quote", u"> - item", u"> - ", 18},
        {"nested", u"- a\n  - b", u"  - ", 0},
    };
    for (const IndentCase& c : cases) {
        const AttributedText storage = styled(c.text);
        // The first unit of the item's text, just past its marker. In the nested row the prefix
        // starts at 4 and is 4 units long, which gives 8, the b.
        const std::size_t at = c.text.rfind(c.prefix) + c.prefix.size();
        const auto& para = storage.value(key::paragraphStyle, at);
        // The lines below dereference the value, so a missing paragraph style has to end the test
        // here.
        ASSERT_TRUE(para) << c.name;
        EXPECT_EQ(para->lineHeightMultiple, 1.22) << c.name;
        EXPECT_EQ(para->paragraphSpacing, 3) << c.name;
        // The first line starts at the quote indent alone, because its own marker characters push
        // the text to the right. Wrapped lines have no marker and need the larger head indent to
        // line up with that text.
        EXPECT_EQ(para->firstLineHeadIndent, c.quoteIndent) << c.name;
        EXPECT_GT(para->headIndent, c.quoteIndent) << c.name;
        // The measured prefix includes the quote sign, which still takes up room on the line: "> -
        // item" hangs at the width of "> - " plus 18.
        EXPECT_DOUBLE_EQ(para->headIndent, TextWidth::measure(c.prefix, sans) + c.quoteIndent)
            << c.name;
    }
    // The loop would also pass if every width were the same constant. These two checks rule that
    // out: a longer marker measures wider, and empty text measures 0.
    EXPECT_GT(TextWidth::measure(u"10. ", sans), TextWidth::measure(u"1. ", sans));
    EXPECT_EQ(TextWidth::measure(u"", sans), 0);
}

TEST(WalkerBlocks, MarkerRuns) {
    struct MarkerCase {
        const char* name;
        std::u16string text;
        std::string markers;
    };
    // An empty string means that the text has no marker at all. Touching or overlapping markers
    // read as one run: in "# #" the opening marker covers units 0 and 1 and the closing one units
    // 1 and 2, giving "# #" at 0. The blanks before closing hashes belong to the marker, and so do
    // the blanks before a quote sign, as in the third line of the "quote per line" row. A lazy
    // line has no quote sign and gets no marker. In the CR LF row the underline starts at 7, after
    // five letters and two terminator units.
    const MarkerCase cases[] = {
        {"closing hashes", u"# Title ##", "0:[# ] 7:[ ##]"},
        {"no closing", u"# Title", "0:[# ]"},
        {"hash in title", u"# Issue #5", "0:[# ]"},
        {"closing with blanks", u"## a \t#  ", "0:[## ] 4:[ \t#  ]"},
        {"only hashes", u"# #", "0:[# #]"},
        {"seven hashes is text", u"####### x", ""},
        {"indented atx", u"  # Title #", ""},
        {"atx in quote", u"> # Title #", "0:[> ]"},
        {"hash setext", u"#tag\n===", "0:[#]"},
        {"setext", u"Title\n-----", "6:[-----]"},
        {"setext crlf", u"Title\r\n---\r\n", "7:[---]"},
        {"heading after non-BMP", u"\U0001D4B3\n# \U0001D4B3 a ##", "3:[# ] 9:[ ##]"},
        {"thematic break", u"***", "0:[***]"},
        {"nested quote", u"> > x", "0:[> > ]"},
        {"lazy continuation", u"> a\nlazy", "0:[> ]"},
        {"quote per line", u"> a\n>b\n   > c", "0:[> ] 4:[>] 7:[   > ]"},
        {"quote in item", u"- > x", ""},
        {"lists are never marked", u"- a\n1. b\n- [ ] c", ""},
        {"four backtick fences", u"````js\nlet\n````", "0:[````js] 11:[````]"},
        {"unclosed fence", u"```js\nlet", "0:[```js]"},
        {"tilde after backticks", u"```js\nlet\n~~~", "0:[```js]"},
        {"only an opening", u"```js", "0:[```js]"},
        {"fence in quote", u"> ```js\n> let\n> ```", "0:[> ] 8:[> ] 14:[> ]"},
        {"indented code", u"    code", ""},
        {"front matter", u"---\ntitle: x\n---\n# H", "17:[# ]"},
        {"html block", u"<div>\n*x*\n</div>", ""},
    };
    for (const MarkerCase& c : cases) {
        EXPECT_EQ(runs(styled(c.text), key::mdMarker), c.markers) << c.name;
    }
}

TEST(WalkerBlocks, DecorationRuns) {
    struct DecoCase {
        const char* name;
        std::u16string text;
        std::string decos;
    };
    // A character holds one deco value, so where blocks nest the inner one replaces the outer: the
    // line "> > b" carries quote:2 only, and code inside a quote carries code. Code boxes and
    // quotes include the line terminators, whereas a rule stops before its own. Bullets cover a
    // single character and boxes all three of theirs, which keeps the marks of neighbouring items
    // apart.
    const DecoCase cases[] = {
        {"code box over whole lines", u"a\n\n```\nx\n```\nb", "3:[```\nx\n```\n]=code"},
        {"rule without terminator", u"***\r\nx", "0:[***]=hr"},
        {"quote lines", u"> a\n> b\n\nc", "0:[> a\n> b\n]=quote:1:#d6d5d1"},
        {"inner quote wins", u"> a\n> > b", "0:[> a\n]=quote:1:#d6d5d1 4:[> > b]=quote:2:#d6d5d1"},
        {"code in quote wins", u"> a\n>\n>     code",
         "0:[> a\n>\n]=quote:1:#d6d5d1 6:[>     code]=code"},
        {"bullets", u"- a\n- b", "0:[-]=bullet 4:[-]=bullet"},
        {"task boxes", u"- [ ] a\n- [x] b", "2:[[ ]]=box 10:[[x]]=boxOn"},
        {"ordered items", u"1. a", ""},
        {"after non-BMP", u"\U0001D4B3 x\n\n* y", "6:[*]=bullet"},
    };
    for (const DecoCase& c : cases) {
        EXPECT_EQ(runs(styled(c.text), key::mdDeco), c.decos) << c.name;
    }
}

TEST(WalkerBlocks, DarkPalettesTakeTheDarkColours) {
    // The other tests use latte. This one repeats a few colours with a dark theme, to show that
    // the syntax, math and quote bar colours change along with the palette.
    const LiveStyle roast = probe::style(AppTheme(AppTheme::roast));
    const std::u16string code = u"```js\nlet x = 1; // c\n```";
    const AttributedText storage = styled(code, roast);
    EXPECT_EQ(probe::hex(*storage.value(key::foreground, code.find(u"let"))), "#e0905f");
    EXPECT_EQ(probe::hex(*storage.value(key::foreground, code.find(u"1"))), "#dbaa6a");
    EXPECT_EQ(probe::hex(*storage.value(key::foreground, code.find(u"//"))), "#7f786d");
    // Unit 2 is the opening dollar sign. Math has the colour of numbers in code, here as in latte,
    // where both are #9a5b00.
    EXPECT_EQ(probe::hex(*styled(u"a $x$", roast).value(key::foreground, 2)), "#dbaa6a");
    EXPECT_EQ(runs(styled(u"> x", roast), key::mdDeco), "0:[> x]=quote:1:#4a463f");
}

// ---- Inline spans ----

TEST(WalkerInline, AttributesBySpan) {
    // A marker keeps the font and slant of its span but sets underline and strikethrough to an
    // explicit 0, so the lines drawn for a link or struck text do not run through its brackets or
    // tildes. A code span replaces the font, so code in strong text goes back to weight 400, while
    // a link in strong text keeps 700. An empty destination still looks like a link but has no
    // link value. A dollar sign followed by a blank opens no math, yet a blank before the closing
    // one is accepted, so "$5 and $" is math and the 6 after it is not.
    const Case cases[] = {
        {"emphasis", u"*a*", u"a", "sans 16 400 fg=#141414 para=1.22,0,2,0,0,0 slant=0.18"},
        {"emphasis marker", u"*a*", u"*",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0 ul=0 strike=0 slant=0.18 marker"},
        {"strong", u"**a**", u"a", "sans 16 700 fg=#141414 para=1.22,0,2,0,0,0"},
        {"strong marker", u"**a**", u"*",
         "sans 16 700 fg=#6f6e6b para=1.22,0,2,0,0,0 ul=0 strike=0 marker"},
        {"strike", u"~~a~~", u"a", "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0 strike=1"},
        {"strike marker", u"~~a~~", u"~",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0 ul=0 strike=0 marker"},
        {"code span", u"x `a` y", u"a",
         "mono 14 400 fg=#141414 bg=#f4f4f1 para=1.22,0,2,0,0,0 lig=0"},
        {"code backtick", u"x `a` y", u"`",
         "mono 14 400 fg=#6f6e6b bg=#f4f4f1 para=1.22,0,2,0,0,0 ul=0 strike=0 lig=0 marker"},
        {"after code", u"x `a` y", u" y", "sans 16 400 fg=#141414 para=1.22,0,2,0,0,0"},
        {"code in h1", u"# `c`", u"c",
         "mono 26 400 fg=#141414 bg=#f4f4f1 para=1.05,10,4,0,0,0 lig=0"},
        {"code in table", u"| `c` |\n|---|", u"c",
         "mono 13 400 fg=#141414 bg=#f4f4f1 para=1.22,0,2,0,0,0 lig=0"},
        {"strong code", u"**`c`**", u"c",
         "mono 14 400 fg=#141414 bg=#f4f4f1 para=1.22,0,2,0,0,0 lig=0"},
        {"link text", u"[a](b)", u"a",
         "sans 16 400 fg=#8a5a2b para=1.22,0,2,0,0,0 ul=1 ulc=#8a5a2b/0.45 link=b"},
        {"link bracket", u"[a](b)", u"[",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0 ul=0 ulc=#8a5a2b/0.45 strike=0 marker link=b"},
        {"link tail", u"[a](b)", u"(",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0 ul=0 ulc=#8a5a2b/0.45 strike=0 marker link=b"},
        {"link in strong", u"**[a](b)**", u"a",
         "sans 16 700 fg=#8a5a2b para=1.22,0,2,0,0,0 ul=1 ulc=#8a5a2b/0.45 link=b"},
        {"link in strike", u"~~[a](b)~~", u"a",
         "sans 16 400 fg=#8a5a2b para=1.22,0,2,0,0,0 ul=1 ulc=#8a5a2b/0.45 strike=1 link=b"},
        {"link over two lines", u"x [a\nb](u)", u"a",
         "sans 16 400 fg=#8a5a2b para=1.22,0,2,0,0,0 ul=1 ulc=#8a5a2b/0.45 link=u"},
        {"image over two lines", u"![a\nb](u)", u"!", "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0"},
        {"empty destination", u"[a]()", u"a",
         "sans 16 400 fg=#8a5a2b para=1.22,0,2,0,0,0 ul=1 ulc=#8a5a2b/0.45"},
        {"reference link", u"[t][r]\n\n[r]: /u", u"t",
         "sans 16 400 fg=#8a5a2b para=1.22,0,2,0,0,0 ul=1 ulc=#8a5a2b/0.45 link=/u"},
        {"image", u"![i](p.png)", u"i", "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0"},
        {"image bang", u"![i](p.png)", u"!", "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0"},
        {"inline html", u"a <b>x</b>", u"<b>", "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0"},
        {"html tag over two lines", u"a <b\nc=1>", u">",
         "sans 16 400 fg=#6f6e6b para=1.22,0,2,0,0,0"},
        {"html tag in an item", u"- a <b\n  c> d", u">",
         "sans 16 400 fg=#6f6e6b para=1.22,0,3,0,11,0"},
        {"math", u"costs $5 and $6", u"$5", "sans 16 400 fg=#9a5b00 para=1.22,0,2,0,0,0"},
        {"math end", u"costs $5 and $6", u"$6", "sans 16 400 fg=#9a5b00 para=1.22,0,2,0,0,0"},
        {"after math", u"costs $5 and $6", u"6", "sans 16 400 fg=#141414 para=1.22,0,2,0,0,0"},
        {"display math", u"$$x$$", u"x", "sans 16 400 fg=#9a5b00 para=1.22,0,2,0,0,0"},
        {"no math after blank", u"$ 5$", u"5", "sans 16 400 fg=#141414 para=1.22,0,2,0,0,0"},
        {"math in heading", u"## $x$", u"x", "sans 22.72 700 fg=#9a5b00 para=1.05,10,4,0,0,0"},
        {"after non-BMP", u"\U0001D4B3 *a* `b`", u"b",
         "mono 14 400 fg=#141414 bg=#f4f4f1 para=1.22,0,2,0,0,0 lig=0"},
    };
    checkCases(cases, std::size(cases), true);
}

TEST(WalkerInline, MarkerRuns) {
    struct MarkerCase {
        const char* name;
        std::u16string text;
        std::string markers;
    };
    // With one more on each side this makes 17 backticks around the a at unit 17. The expected
    // runs take 16 per side, units 0 to 15 and 19 to 34, and leave the backtick next to the a on
    // either side unmarked.
    const std::u16string ticks16(16, u'`');
    // Many rows change the prefix from one line to the next: a quote sign with no blank or with
    // two, a lazy line, a task box. The markers must still land on the characters of the source.
    // In "> x `a\n> bc` y" the span opens at 4 and closes at 11, with the quote sign of the second
    // line at 7 marked separately. A quote prefix directly followed by an opening marker reads as
    // one run, such as "> <". In the row with a quoted "1>" the tag ends at the later bracket, so
    // the closing star is the one at 13. Images, raw HTML and math dollars have no markers.
    const MarkerCase cases[] = {
        {"emphasis", u"*a*", "0:[*] 2:[*]"},
        {"underscore", u"_a_", "0:[_] 2:[_]"},
        {"strong", u"**a**", "0:[**] 3:[**]"},
        {"strong emphasis", u"***a***", "0:[***] 4:[***]"},
        {"strike", u"~~a~~", "0:[~~] 3:[~~]"},
        {"single tilde strike", u"~a~", "0:[~] 2:[~]"},
        {"code", u"`a`", "0:[`] 2:[`]"},
        {"double code", u"`` ` ``", "0:[``] 5:[``]"},
        {"17 backticks", u"`" + ticks16 + u"a" + ticks16 + u"`",
         "0:[" + std::string(16, '`') + "] 19:[" + std::string(16, '`') + "]"},
        {"escaped backtick before code", u"\\``a`", "2:[`] 4:[`]"},
        {"code across quote lines", u"> x `a\n> bc` y", "0:[> ] 4:[`] 7:[> ] 11:[`]"},
        {"link", u"[a](b)", "0:[[] 2:[](b)]"},
        {"autolink", u"<http://x.y>", "0:[<] 11:[>]"},
        {"autolink in a list item", u"- <http://x.y>", "2:[<] 13:[>]"},
        {"autolink after an image", u"- ![i](p) <a@b.c>", "10:[<] 16:[>]"},
        {"autolink on a later line", u"> xyz\n> <a@b.c>", "0:[> ] 6:[> <] 14:[>]"},
        {"reference link", u"[t][r]\n\n[r]: /u", "0:[[] 2:[][r]]"},
        {"code in link", u"[`c`](u)", "0:[[`] 3:[`](u)]"},
        {"strong across CR LF", u"**a\r\nb**", "0:[**] 6:[**]"},
        {"link text over two lines", u"x [a *b*\nc](u)", "2:[[] 5:[*] 7:[*] 10:[](u)]"},
        {"link text in a quote", u"> [a\n> b](u)", "0:[> [] 5:[> ] 8:[](u)]"},
        {"link opening a line", u"[\nb](u)", "0:[[] 3:[](u)]"},
        {"task item's later line", u"- [ ] buy\n  and **eggs** now", "16:[**] 22:[**]"},
        {"nested task item", u"- a\n  - [ ] b\n    c *d*", "20:[*] 22:[*]"},
        {"link over lines in a task", u"- [ ] a [b\n  c](u) *d*", "8:[[] 14:[](u)] 19:[*] 21:[*]"},
        {"task text from the next line", u"- [ ] \n  text *a*\n  more *b*",
         "14:[*] 16:[*] 25:[*] 27:[*]"},
        {"lazy line in a quote", u"> a\nb *c* d", "0:[> ] 6:[*] 8:[*]"},
        {"lazy line in an item", u"- a\nb *c* d", "6:[*] 8:[*]"},
        {"quote line with a blank after none", u">a\n> b *c* d", "0:[>] 3:[> ] 7:[*] 9:[*]"},
        {"quote line with two blanks after", u">  a\n> b *c* d", "0:[> ] 5:[> ] 9:[*] 11:[*]"},
        {"lazy line after a hard break", u"> a\\\nb `c`", "0:[> ] 7:[`] 9:[`]"},
        {"lazy line opening with a link", u"- a\n[b](u) *c*", "4:[[] 6:[](u)] 11:[*] 13:[*]"},
        {"lazy line opening with code", u"> a\n`b` *c*", "0:[> ] 4:[`] 6:[`] 8:[*] 10:[*]"},
        {"lazy line opening with an image", u"> a\n![b](u) *c*", "0:[> ] 12:[*] 14:[*]"},
        {"lazy line opening with strong", u"- a\n**b** c", "4:[**] 7:[**]"},
        {"after a backslash break", u"a\\\nb *c*\nd *e*", "5:[*] 7:[*] 11:[*] 13:[*]"},
        {"backslash break on a shifted line", u">x [a\n> b](u) y\\\n> *e* z",
         "0:[>] 3:[[] 6:[> ] 9:[](u)] 17:[> *] 21:[*]"},
        {"after raw HTML into a lazy line", u"> a <i\nj> *c*", "0:[> ] 10:[*] 12:[*]"},
        {"after code into a lazy line", u"- a `b\nc` *d*", "4:[`] 8:[`] 10:[*] 12:[*]"},
        {"link over lines after a lazy line", u"> a\nb [c\nd](u)", "0:[> ] 6:[[] 10:[](u)]"},
        {"task item's second paragraph", u"- [ ] a\n\n  b *c*", "13:[*] 15:[*]"},
        {"image", u"![i](p.png)", ""},
        {"image over two lines", u"![a\nb](u)", ""},
        {"inline html", u"a <b>x</b>", ""},
        {"html tag closing a span", u"*a <b\nc=\"1>\">*", "0:[*] 13:[*]"},
        {"html tag closing a span in an item", u"- *a <b\n  c>* d", "2:[*] 12:[*]"},
        {"breaks", u"a  \nb\\\nc\nd", ""},
        {"math dollars", u"$x$ and $$y$$", ""},
        {"after non-BMP", u"\U0001D4B3 *a* `b`", "3:[*] 5:[*] 7:[`] 9:[`]"},
    };
    for (const MarkerCase& c : cases) {
        EXPECT_EQ(runs(styled(c.text), key::mdMarker), c.markers) << c.name;
    }
}

TEST(WalkerInline, LinksCarryTheirDestination) {
    // The value covers the whole link, brackets and destination included, and not just its text.
    // An e-mail autolink gets "mailto:" in front. The two escaped bytes are the UTF-8 form of the
    // accented letter, which is a single unit in the source.
    EXPECT_EQ(runs(styled(u"a [b](http://x.y/\u00e9) c"), key::mdLink),
              "2:[[b](http://x.y/\xC3\xA9)]=http://x.y/\xC3\xA9");
    EXPECT_EQ(runs(styled(u"<a@b.c>"), key::mdLink), "0:[<a@b.c>]=mailto:a@b.c");
    EXPECT_EQ(runs(styled(u"- ab <http://q.r/\u00e9>"), key::mdLink),
              "5:[<http://q.r/\xC3\xA9>]=http://q.r/\xC3\xA9");
}

// A marker never covers a line terminator: a range that ends in one loses it, and a range
// across lines becomes one run per line.
TEST(WalkerInline, MarkersStopAtLineEnds) {
    struct RangeCase {
        const char* name;
        TextRange range;
        std::string markers;
    };
    // Ranges are a location and a length. {1, 8} runs from the b to the lone CR at 8 and crosses a
    // CR LF and an LF, so it splits into three runs. {9, 50} is cut at the end of the text, unit
    // 13. {2, 2} holds nothing but the CR LF and marks nothing.
    const RangeCase cases[] = {
        {"ends in CR LF", {0, 4}, "0:[ab]"},  {"spans lines", {1, 8}, "1:[b] 4:[cd] 7:[e]"},
        {"only a terminator", {2, 2}, ""},    {"past the end", {9, 50}, "9:[f\xF0\x9D\x92\xB3g]"},
        {"after non-BMP", {12, 1}, "12:[g]"},
    };
    const std::u16string text = u"ab\r\ncd\ne\rf\U0001D4B3g";
    const LiveStyle s = probe::style();
    for (const RangeCase& c : cases) {
        // The text is not styled first, so the runs come from this one call. A storage shared
        // between rows would still hold the markers of earlier ones.
        AttributedText storage{text};
        const SourceMap map(text);
        Walker(storage, map, s).marker(c.range);
        EXPECT_EQ(runs(storage, key::mdMarker), c.markers) << c.name;
    }
}

// The parser places the spans of a lazy continuation line as if the line were indented like
// the item's text, so a code span can map past its line's end; its closing run is then not
// looked for beyond the paragraph, or the block's styling would depend on later blocks.
TEST(WalkerInline, CodeSpansStayInTheirBlock) {
    const std::u16string item = u"* x\nab `b`\n\n";
    const AttributedText alone = styled(item + u"<div>\nhtml\n</div>");
    // The two texts differ only in a backtick inside the next block. A search that ran past the
    // paragraph would find it as a closing run, and the item would be styled differently here than
    // in the other text.
    const AttributedText followed = styled(item + u"<div>`\nhtml\n</div>");
    // Only the units of the item are compared, since from there on the texts differ.
    for (std::size_t i = 0; i < item.size(); ++i) {
        EXPECT_EQ(alone.attributes(i), followed.attributes(i)) << i;
    }
}

TEST(WalkerInline, DeepNestingNeedsNoStack) {
    // Thousands of nested spans are walked without recursion.
    const std::u16string text = std::u16string(60000, u'*') + u"a" + std::u16string(60000, u'*');
    // The 60,000 stars on each side pair up into 30,000 nested strong spans. The number is even,
    // so no single star is left for emphasis, which is why the a at unit 60,000 is bold and has no
    // slant.
    const AttributedText storage = styled(text);
    EXPECT_EQ(storage.value(key::font, 60000)->weight, 700);
    EXPECT_EQ(storage.value(key::obliqueness, 60000), std::nullopt);
    EXPECT_EQ(storage.value(key::mdMarker, 0), true);
    const std::u16string images = [] {
        std::u16string out;
        for (int i = 0; i < 20000; ++i) out += u"[![";
        return out;
    }();
    // The 20,000 openings are never closed. No attribute is checked: a walk or parse that ran out
    // of stack would end the whole test program, so returning at all is the result.
    EXPECT_NO_FATAL_FAILURE(styled(images));
}

// ---- The two scans that stand in for patterns ----

// The scans must give exactly what the patterns give.
TEST(WalkerScans, ClosingHashesAgreeWithThePattern) {
    // The expected range comes from a live match and not from a literal, because the engine
    // decides which characters the $ accepts as a line end. The scan has to follow it in that too.
    const Regex pattern(u"[ \\t]+#+[ \\t]*$");
    auto viaPattern = [&](std::u16string_view line) -> std::optional<TextRange> {
        if (auto m = pattern.firstMatch(line)) return m->range();
        return std::nullopt;
    };
    // The lines cover hashes without a blank before them, several hash groups, tabs, and endings
    // with different terminators or a no-break space. For "a # # #" the match is the last group
    // alone, at 5 with length 2, since the earlier groups are not followed by the end of the line.
    const std::u16string lines[] = {
        u"# Title ##",
        u"# Title",
        u"# Issue #5",
        u"#",
        u"# #",
        u"#  ##  ",
        u"# a\t#\t",
        u"# a ##\v",
        u"# a ##\f",
        u"# a ##\u2028",
        u"# a ##\u0085",
        u"# a ## \u2029",
        u"# a ##\r\n",
        u"# a ##\n",
        u"# a ##\r",
        u"# a ##\v\v",
        u"# a ## x",
        u" #",
        u"##",
        u"  ",
        u"",
        u"a #b #",
        u"a # # #",
        u"a  #  #  ",
        u"a ## \u00a0",
        u"a ##\t\t\n",
        std::u16string(2000, u' ') + u"#",
        std::u16string(2000, u' ') + u"x",
    };
    for (const std::u16string& line : lines) {
        EXPECT_EQ(Walker::closingHashes(line), viaPattern(line)) << unicode::toUTF8(line);
    }

    // Every short line over the characters that matter.
    const char16_t alphabet[] = {u' ', u'\t', u'#', u'a', u'\v', u'\r', u'\n', u'\u2028'};
    // The seed is fixed and the raw numbers are used directly, so each run tests the same 20,000
    // lines of zero to nine units.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::u16string line(random() % 10, u' ');
        for (char16_t& c : line) c = alphabet[random() % std::size(alphabet)];
        // Stops at the first line that differs, where EXPECT could print thousands of failures
        // with the same cause.
        ASSERT_EQ(Walker::closingHashes(line), viaPattern(line)) << unicode::toUTF8(line);
    }
}

TEST(WalkerScans, ClosingHashesStayLinearOnLongBlankRuns) {
    // A heading line of 40,000 blanks (the pattern's engine takes seconds on it).
    const std::u16string blanks = u"#" + std::u16string(40000, u' ');
    // The pattern would start again at each blank and read the rest of the run each time, about
    // 40,000 x 40,000 / 2 = 800 million steps, before it finds that no hash follows.
    EXPECT_EQ(Walker::closingHashes(blanks), std::nullopt);
    const std::u16string closed = u"# a" + std::u16string(40000, u' ') + u"#";
    // The range starts at the first blank after the a, unit 3, and takes in the 40,000 blanks and
    // the one hash.
    EXPECT_EQ(Walker::closingHashes(closed), (TextRange{3, 40001}));
    // The x at 40,003 separates the long blank run from the closing hashes, so only the one blank
    // before them belongs to the marker.
    const AttributedText heading = styled(u"# x" + std::u16string(40000, u' ') + u"x ##");
    TextRange run;
    // The third argument receives the extent of the run around the given unit, which the next line
    // compares with the two units of the opening "# ".
    EXPECT_EQ(heading.value(key::mdMarker, 0, &run), true);
    EXPECT_EQ(run, (TextRange{0, 2}));
    EXPECT_EQ(heading.value(key::mdMarker, 40004, &run), true);
    EXPECT_EQ(run, (TextRange{40004, 3}));
}

TEST(WalkerScans, QuotePrefixAgreesWithThePattern) {
    // Each level takes up to three blanks or tabs, the sign, and at most one more blank or tab. A
    // tab counts as one character here, whatever width it is shown with.
    const Regex pattern(u"^(?:[ \\t]{0,3}>[ \\t]?)+");
    const char16_t alphabet[] = {u' ', u'\t', u'>', u'a'};
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        std::u16string line(random() % 12, u' ');
        for (char16_t& c : line) c = alphabet[random() % std::size(alphabet)];
        // Stays empty when the pattern does not match, so the scan must also return no value for a
        // line that opens without a quote sign.
        std::optional<TextRange> expected;
        if (auto m = pattern.firstMatch(line)) expected = m->range();
        ASSERT_EQ(Walker::quotePrefix(line), expected) << unicode::toUTF8(line);
    }
    // Four blanks between the signs still fit: the first level takes one after its sign and the
    // second takes three before its own, and with the blank that follows the prefix is 7 units
    // long.
    EXPECT_EQ(Walker::quotePrefix(u">    > x"), (TextRange{0, 7}));
    // At the start of a line there is no earlier level to take the fourth blank, so the same gap
    // means that the line has no quote prefix.
    EXPECT_EQ(Walker::quotePrefix(u"    > x"), std::nullopt);
}

}  // namespace
}  // namespace tolva
