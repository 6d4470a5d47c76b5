/*
 * Pins down how LiveStyler turns a text into a signature of ranged blocks and nodes, how two
 * signatures and an edit give the region to restyle, and how markup is hidden away from the caret.
 * The parse tests flatten signatures with describe, or with shape where offsets differ, so one
 * comparison covers kinds, order and extent. The region tests parse the text before and after an
 * edit and hand over both signatures; nullopt there means that no bounded region will do. The
 * concealment tests skip parsing: they set mdMarker by hand, run conceal and read mdHidden back.
 * Offsets and lengths are UTF-16 units.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Editing/LiveStyler.hpp"
#include "Shared/MarkdownLimits.hpp"

namespace tolva {
namespace {

using Block = LiveStyler::Block;

// Writes each entry as kind(location,length) with a trailing space, so expected strings end in a
// space and an empty list gives an empty string.
std::string describe(const std::vector<Block>& blocks) {
    std::string out;
    for (const Block& b : blocks) {
        out += b.kind + "(" + std::to_string(b.range.location) + "," +
               std::to_string(b.range.length) + ") ";
    }
    return out;
}

// ---- Parsing ----

TEST(LiveStylerParse, SignatureOfADocument) {
    // The text is 50 units long: the heading fills 0 to 3, the paragraph starts at 5 after two
    // line feeds, the list at 22 and the fence at 35.
    const auto parsed =
        LiveStyler::parse(u"# H\n\npara *x* [l](u)\n\n- [x] a\n- b\n\n```js\ncode\n```\n");
    EXPECT_FALSE(parsed.plain);
    EXPECT_FALSE(parsed.frontMatter);
    // The list is 12 units long although its two lines show 11, because its range takes the line
    // feed at 33. The code block stops at 49, before the final line feed.
    EXPECT_EQ(describe(parsed.signature.blocks),
              "Heading(0,3) Paragraph(5,15) List(22,12) CodeBlock(35,14) ");
    // Nodes come in document order, a parent before its children. Unlike the blocks, they carry a
    // detail after a bar: the heading's level, the link's destination, the item's task state or
    // the code block's language.
    EXPECT_EQ(describe(parsed.signature.nodes),
              "Heading|1(0,3) Text(2,1) Paragraph(5,15) Text(5,5) Emphasis(10,3) Text(11,1) "
              "Text(13,1) Link|u(14,6) Text(15,1) List(22,12) ListItem|checked(22,7) "
              "Paragraph(28,1) Text(28,1) ListItem|none(30,4) Paragraph(32,1) Text(32,1) "
              "CodeBlock|js(35,14) ");
    ASSERT_EQ(parsed.topLevel.size(), 4u);
    EXPECT_EQ(parsed.topLevel[2].node.kind(), MarkdownKind::list);
    EXPECT_EQ(parsed.topLevel[2].range, (TextRange{22, 12}));
    EXPECT_EQ(parsed.map.length, 50u);
}

TEST(LiveStylerParse, DetailsTellApartWhatNoRangeShows) {
    // Both texts are one list of seven units and differ in a single character inside the box, so
    // no range can show the change.
    const auto unchecked = LiveStyler::parse(u"- [ ] a");
    const auto checked = LiveStyler::parse(u"- [x] a");
    EXPECT_NE(unchecked.signature, checked.signature);
    // The blocks leave the detail out and stay equal; the nodes alone make the signatures differ,
    // which is what lets a toggled task box be noticed.
    EXPECT_EQ(unchecked.signature.blocks, checked.signature.blocks);
    // A code block without a language keeps the bar with nothing after it. Its nine units are two
    // fences of three, the x and two line feeds.
    EXPECT_EQ(describe(LiveStyler::parse(u"~~~\nx\n~~~").signature.nodes), "CodeBlock|(0,9) ");
}

TEST(LiveStylerParse, TheLengthLimit) {
    // The limit is inclusive: 300'000 units are still parsed, and one more turns the result plain.
    const std::u16string limit(300'000, u'a');
    const auto parsed = LiveStyler::parse(limit);
    EXPECT_FALSE(parsed.plain);
    EXPECT_EQ(describe(parsed.signature.blocks), "Paragraph(0,300000) ");

    // Past the limit the result is empty throughout rather than cut short: no blocks, no nodes, no
    // document children and a map of length 0. Code that reads a plain result must not expect the
    // map to match the text's length.
    const auto over = LiveStyler::parse(limit + u"a");
    EXPECT_TRUE(over.plain);
    EXPECT_TRUE(over.signature.blocks.empty());
    EXPECT_TRUE(over.signature.nodes.empty());
    EXPECT_TRUE(over.topLevel.empty());
    EXPECT_FALSE(over.document.document().firstChild());
    EXPECT_EQ(over.map.length, 0u);
}

TEST(LiveStylerParse, TheNestingLimit) {
    struct Case {
        const char* name;
        std::u16string text;
        bool plain;
    };
    // The two cases with a line before the quotes hold because a lone CR and a CR LF both end a
    // line, so the 40 markers after them lead a line of their own.
    const Case cases[] = {
        {"shallow quotes", std::u16string(8, u'>') + u" x", false},
        {"deep quotes", std::u16string(40, u'>') + u" x", true},
        {"deep quotes after a lone CR", u"x\r" + std::u16string(40, u'>') + u" y", true},
        {"deep quotes after CR LF", u"x\r\n" + std::u16string(40, u'>') + u" y", true},
    };
    for (const Case& c : cases) EXPECT_EQ(LiveStyler::parse(c.text).plain, c.plain) << c.name;
}

// The parse skips the nesting scan when no line leads with enough marker characters to go
// past the limit; at the limit's edge its answer must stay the scan's.
TEST(LiveStylerParse, TheNestingLimitAtItsEdge) {
    auto repeat = [](std::u16string_view piece, int times) {
        std::u16string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case {
        const char* name;
        std::u16string text;
        bool plain;
    };
    // Depth is not a plain count of markers: 32 bare quote markers pass, yet 22 of them with a
    // space after each are already too deep. Leading blanks count towards it only where a marker
    // follows: 17 tabs before "- x" go past the limit, but 17 tabs before "x" do not, and neither
    // do 70 spaces inside a fenced code block.
    const Case cases[] = {
        {"32 quote markers", repeat(u">", 32) + u" x", false},
        {"33 quote markers", repeat(u">", 33) + u" x", true},
        {"16 tabs", repeat(u"\t", 16) + u"x", false},
        {"17 tabs before a marker", repeat(u"\t", 17) + u"- x", true},
        {"17 tabs before text", repeat(u"\t", 17) + u"x", false},
        {"62 spaces before a marker", repeat(u" ", 62) + u"> x", false},
        {"66 spaces before a marker", repeat(u" ", 66) + u"> x", true},
        {"66 spaces before text", repeat(u" ", 66) + u"-42.5 total", false},
        {"a code block of indented art", u"# Art\n\n```\n" + repeat(u" ", 70) + u"* * *\n```\n",
         false},
        {"21 quotes with spaces", repeat(u"> ", 21) + u"x", false},
        {"22 quotes with spaces", repeat(u"> ", 22) + u"x", true},
        {"33 bullets", repeat(u"- ", 33) + u"x", true},
        {"33 ordered markers", repeat(u"1. ", 33) + u"x", true},
        {"deep on a later line", u"a\n\nb\n" + repeat(u">", 33), true},
        {"markers that are not a marker run", repeat(u"-", 40) + u" x", false},
        {"deep after front matter", u"---\nx\n---\n" + repeat(u">", 40) + u" y", true},
        // The separator is no line end for the scan, so the markers do not lead a line there.
        {"markers after front matter closed by U+2028",
         u"---\nx\n---\u2028" + repeat(u">", 40) + u" y", false},
    };
    // These texts are far shorter than the length limit, so plain can only come from nesting here.
    // Asserting the scan's own answer beside the parse's catches a shortcut that skips the scan
    // where it would have said yes.
    for (const Case& c : cases) {
        EXPECT_EQ(LiveStyler::parse(c.text).plain, c.plain) << c.name;
        EXPECT_EQ(MarkdownLimits::exceedsNesting(c.text, MarkdownLimits::nestingLimit), c.plain)
            << c.name;
    }
}

TEST(LiveStylerParse, DeepInlineNestingIsCollectedWithoutRecursion) {
    // The text has 200'001 units, so it stays under the length limit, and runs of stars inside a
    // paragraph do not count as block nesting.
    std::u16string text(100'000, u'*');
    text += u'a';
    text += std::u16string(100'000, u'*');
    const auto parsed = LiveStyler::parse(text);
    EXPECT_FALSE(parsed.plain);
    // Each pair of stars makes one strong node, so 100'000 on a side give 50'000 nested levels;
    // the paragraph and the innermost text make 50'002. A walk that recursed once per level could
    // run out of stack here.
    EXPECT_EQ(parsed.signature.nodes.size(), 50'002u);
    EXPECT_EQ(describe(parsed.signature.blocks), "Paragraph(0,200001) ");
}

TEST(LiveStylerParse, FrontMatterKeepsLineNumbers) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string blocks;
    };
    // In the first case the front matter is 4 + 9 + 4 = 17 units, so the heading starts at 17.
    // With CR LF its three lines gain a unit each, which gives 20, and a byte-order mark adds one
    // at the front, which gives 18.
    const Case cases[] = {
        {"LF", u"---\ntitle: x\n---\n# H", "FrontMatter(0,17) Heading(17,3) "},
        {"CR LF", u"---\r\ntitle: x\r\n---\r\n# H", "FrontMatter(0,20) Heading(20,3) "},
        // A lone CR inside the front matter is a line end for the parser too.
        {"lone CR inside", u"---\ntitle: x\r---\n# H", "FrontMatter(0,17) Heading(17,3) "},
        {"text after it", u"---\na\n---\n\npara\n\n# H",
         "FrontMatter(0,10) Paragraph(11,4) Heading(17,3) "},
        // The closing line may end where only the platform ends lines; what follows it still
        // starts a line of its own.
        {"closing line ends at a line separator", u"---\nx\n---\u2028# H\nnext",
         "FrontMatter(0,10) Heading(10,3) Paragraph(14,4) "},
        {"closing line ends at NEL", u"---\nx\n---\u0085para *a*",
         "FrontMatter(0,10) Paragraph(10,8) "},
        {"closing line ends at a paragraph separator", u"---\n---\u2029\u00e9",
         "FrontMatter(0,8) Paragraph(8,1) "},
        {"after a byte-order mark", u"\uFEFF---\ntitle: x\n---\n# H",
         "FrontMatter(0,18) Heading(18,3) "},
    };
    for (const Case& c : cases) {
        const auto parsed = LiveStyler::parse(c.text);
        EXPECT_EQ(describe(parsed.signature.blocks), c.blocks) << c.name;
        // Stops before front() is called below, which is undefined on an empty vector.
        ASSERT_FALSE(parsed.signature.nodes.empty()) << c.name;
        // Front matter leads both lists with the same kind and range, as it carries no detail. The
        // field on the result must name that same range, and an unset one would fail, since an
        // empty optional equals no range.
        EXPECT_EQ(parsed.signature.nodes.front(), parsed.signature.blocks.front()) << c.name;
        EXPECT_EQ(parsed.frontMatter, parsed.signature.blocks.front().range) << c.name;
    }
}

TEST(LiveStylerParse, FrontMatterRange) {
    struct Case {
        const char* name;
        std::u16string text;
        std::optional<TextRange> range;
    };
    // The opening line is held to a stricter form than the closing one: three dashes with nothing
    // after them, ended by LF or CR LF. The closing line may have blanks around its dashes and may
    // end with the text. Lines between may also end at a lone CR or a line separator. The range
    // takes the closing terminator when there is one: "---\n  ---  \nx" gives 4 + 8 = 12 units.
    const Case cases[] = {
        {"LF", u"---\ntitle: x\n---\n# H", TextRange{0, 17}},
        {"CR LF takes the closing terminator", u"---\r\ntitle: x\r\n---\r\nbody", TextRange{0, 20}},
        {"blank after the opening dashes", u"--- \nx\n---\n", std::nullopt},
        {"four dashes", u"----\nx\n----\n", std::nullopt},
        {"no closing line", u"---\nno end\n", std::nullopt},
        {"opening line only", u"---\n", std::nullopt},
        {"closing at the end of the text", u"---\n---", TextRange{0, 7}},
        {"blanks around the closing dashes", u"---\n  ---  \nx", TextRange{0, 12}},
        {"text after the closing dashes", u"---\n--- x\n", std::nullopt},
        {"lone CR opening line", u"---\rx\r---\r", std::nullopt},
        {"lone CR inner line", u"---\nx\r---\n", TextRange{0, 10}},
        {"line separator inner line", u"---\nx\u2028---\n", TextRange{0, 10}},
        {"not at the start", u"\n---\nx\n---\n", std::nullopt},
        {"after a byte-order mark, which it covers", u"\uFEFF---\nx\n---\n# H", TextRange{0, 11}},
        {"a byte-order mark and no front matter", u"\uFEFF# H", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(LiveStyler::frontMatterRange(c.text), c.range) << c.name;
}

// The kinds and texts of a signature's entries, with line ends written as LF.
std::vector<std::pair<std::string, std::u16string>> shape(const std::vector<Block>& blocks,
                                                          std::u16string_view text) {
    // Offsets are dropped because every CR LF pushes what follows one unit further. Comparing the
    // text under each range still shows whether the ranges cover the same content.
    std::vector<std::pair<std::string, std::u16string>> out;
    for (const Block& b : blocks) {
        std::u16string piece;
        const std::u16string_view slice = text.substr(b.range.location, b.range.length);
        for (std::size_t i = 0; i < slice.size(); ++i) {
            // The CR of a pair is skipped and its LF is copied in the next turn, while a lone CR
            // becomes LF, so "a\r\nb" and "a\rb" both give "a\nb". A CR at the very end of a slice
            // counts as alone, even when an LF follows it in the text.
            if (slice[i] == u'\r' && i + 1 < slice.size() && slice[i + 1] == u'\n') continue;
            piece += slice[i] == u'\r' ? u'\n' : slice[i];
        }
        out.emplace_back(b.kind, piece);
    }
    return out;
}

// Replaces LF alone, so the input must use bare LF line ends; a text that already had CR LF would
// come out with CR CR LF.
std::u16string withLineEnds(std::u16string_view text, std::u16string_view end) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\n') {
            out += end;
        } else {
            out += c;
        }
    }
    return out;
}

TEST(LiveStylerParse, LoneCRAndCRLFStyleTheSameBlocksAsLF) {
    const std::u16string lf =
        u"# Title\n\nSome *em* and **strong** text with [a link](http://x) and `code`.\n\n"
        u"- [ ] task\n- [x] done\n  continued\n\n> quote\n> > nested\n\n```js\nlet a = 1;\n```\n\n"
        u"| a | b |\n|---|---|\n| 1 | 2 |\n\nSetext\n------\n\n***\n<div>html</div>\n\n"
        u"[ref]: /dest\nPara [ref] end\n";
    const auto expected = LiveStyler::parse(lf);
    // Ten blocks, since the link reference definition makes none. Checking the count first keeps
    // the comparisons below from passing on two empty signatures.
    ASSERT_EQ(expected.signature.blocks.size(), 10u);

    // A lone CR takes one unit like LF, so every range is the same.
    const std::u16string cr = withLineEnds(lf, u"\r");
    EXPECT_EQ(LiveStyler::parse(cr).signature, expected.signature);

    // Here the signatures themselves cannot be equal, as each line end is a unit longer, so kinds
    // and covered text are compared.
    const std::u16string crlf = withLineEnds(lf, u"\r\n");
    const auto parsed = LiveStyler::parse(crlf);
    EXPECT_EQ(shape(parsed.signature.blocks, crlf), shape(expected.signature.blocks, lf));
    EXPECT_EQ(shape(parsed.signature.nodes, crlf), shape(expected.signature.nodes, lf));

    // Front matter with CR LF lines keeps the later lines in place.
    const std::u16string front = u"---\ntitle: x\n---\n" + lf;
    EXPECT_EQ(shape(LiveStyler::parse(withLineEnds(front, u"\r\n")).signature.nodes,
                    withLineEnds(front, u"\r\n")),
              shape(LiveStyler::parse(front).signature.nodes, front));
}

// ---- Dirty region ----

TEST(LiveStylerDirtyRegion, Cases) {
    struct Case {
        const char* name;
        std::u16string before;
        TextRange edit;
        std::u16string replacement;
        std::optional<TextRange> region;
    };
    // The region is given in offsets of the new text and runs from the end of the block before the
    // edit to the start of the block after it. In the first case "one" ends at 3 and "three"
    // starts at 11 once the x is in, hence {3, 8}. Without a neighbour on a side it runs to the
    // text's start or end. The setext case gives nullopt because the edit at 8 changes a paragraph
    // that ended at 7, and the link case because the edited definition changes a link in another
    // block.
    const Case cases[] = {
        {"typing inside a middle paragraph", u"one\n\ntwo\n\nthree", {6, 0}, u"x", TextRange{3, 8}},
        {"a heading's level changes", u"# One\n\n## Title\n\npara", {7, 0}, u"#", TextRange{5, 13}},
        {"a deletion merges two paragraphs", u"a\n\nb\n\nc", {1, 2}, u"", TextRange{0, 4}},
        {"a setext underline turns the paragraph above into a heading",
         u"a\n\nText\n",
         {8, 0},
         u"=",
         std::nullopt},
        {"a link reference definition changes a link's destination",
         u"[a][r]\n\n[r]: /one",
         {13, 3},
         u"two",
         std::nullopt},
        {"an edit at the very end", u"a\n\nb", {4, 0}, u"c", TextRange{1, 4}},
        {"front matter opened", u"---\nx\n\n# H\n", {6, 0}, u"---\n", std::nullopt},
        {"front matter closed", u"---\nx\n---\n\n# H\n", {6, 4}, u"", std::nullopt},
        {"an edit inside front matter",
         u"---\ntitle: x\n---\n# H",
         {12, 0},
         u"y",
         TextRange{0, 18}},
        {"typing on a blank line between blocks", u"a\n\n\nb", {2, 0}, u" ", TextRange{1, 4}},
        {"replacing a word in the first block", u"alpha\n\nbeta", {0, 5}, u"be", TextRange{0, 4}},
    };
    for (const Case& c : cases) {
        std::u16string after = c.before;
        after.replace(c.edit.location, c.edit.length, c.replacement);
        const auto old = LiveStyler::parse(c.before).signature;
        const auto now = LiveStyler::parse(after).signature;
        // The edit is given by its range in the old text plus the length of what replaced it,
        // while the last argument is the new text's length.
        EXPECT_EQ(LiveStyler::dirtyRegion(old, now, c.edit, c.replacement.size(), after.size()),
                  c.region)
            << c.name;
    }
}

TEST(LiveStylerDirtyRegion, ComparesSignaturesNotTexts) {
    using Signature = LiveStyler::Signature;
    // Hand-made signatures show that no text is needed. One unit is inserted at 1, so the first
    // paragraph grows to 4 and the second moves from 5 to 6.
    const Signature old{{{"Paragraph", {0, 3}}, {"Paragraph", {5, 3}}},
                        {{"Paragraph", {0, 3}}, {"Paragraph", {5, 3}}}};
    // The second block moved by the edit's change in length: still the same shape.
    const Signature moved{{{"Paragraph", {0, 4}}, {"Paragraph", {6, 3}}},
                          {{"Paragraph", {0, 4}}, {"Paragraph", {6, 3}}}};
    // No block comes before the edited one, so the region starts at 0; it ends at 6, where the
    // moved block starts.
    EXPECT_EQ(LiveStyler::dirtyRegion(old, moved, {1, 0}, 1, 9), (TextRange{0, 6}));
    // A block after the edit changed kind.
    Signature changed = moved;
    // Changes the node and leaves the blocks alone, so the nodes have to be compared as well for
    // this to be seen.
    changed.nodes[1].kind = "Heading|1";
    EXPECT_EQ(LiveStyler::dirtyRegion(old, changed, {1, 0}, 1, 9), std::nullopt);
    // A region that reaches past the new text's end is cut to it.
    EXPECT_EQ(LiveStyler::dirtyRegion(old, old, {8, 0}, 0, 4), (TextRange{3, 1}));
}

// ---- Concealment ----

// "**bold** x\n```\ncode\n```\n" with markers on both "**" and both fences.
AttributedText markedText() {
    AttributedText text(u"**bold** x\n```\ncode\n```\n");
    for (TextRange marker :
         {TextRange{0, 2}, TextRange{6, 2}, TextRange{11, 3}, TextRange{20, 3}}) {
        text.add(key::mdMarker, true, marker);
    }
    return text;
}

// Lists the hidden runs as location+length, each with a trailing space. Stretches without a value
// are skipped, so an empty string means nothing is hidden.
std::string hidden(const AttributedText& text) {
    std::string out;
    for (const auto& run : text.runs(key::mdHidden, {0, text.length()})) {
        if (run.value) {
            out +=
                std::to_string(run.range.location) + "+" + std::to_string(run.range.length) + " ";
        }
    }
    return out;
}

TEST(LiveStylerConceal, Cases) {
    struct Case {
        const char* name;
        TextRange range;
        TextRange active;
        std::string hidden;
    };
    // A caret, which is an empty active range, reveals a marker it touches at either edge: the
    // marker at 6+2 ends at 8, so a caret at 8 keeps it and one at 9 hides it. A selection has to
    // overlap: {8, 3} touches both 6+2 and 11+3 and reveals neither, while {9, 7} reaches into
    // 11+3. Markers outside the first range keep the state they had, which here is visible.
    const Case cases[] = {
        {"caret right after a marker keeps it", {0, 24}, {8, 0}, "0+2 11+3 20+3 "},
        {"caret one unit further hides it", {0, 24}, {9, 0}, "0+2 6+2 11+3 20+3 "},
        {"caret right before a marker keeps it", {0, 24}, {0, 0}, "6+2 11+3 20+3 "},
        {"caret between the markers hides both", {0, 24}, {4, 0}, "0+2 6+2 11+3 20+3 "},
        {"the caret's line", {0, 24}, {0, 11}, "11+3 20+3 "},
        {"a selection touching a marker does not meet it", {0, 24}, {8, 3}, "0+2 6+2 11+3 20+3 "},
        {"a selection across lines meets the opening fence", {0, 24}, {9, 7}, "0+2 6+2 20+3 "},
        {"a whole fenced block", {0, 24}, {11, 13}, "0+2 6+2 "},
        {"only the range changes", {11, 13}, {0, 0}, "11+3 20+3 "},
        {"a range past the end is clamped", {20, 100}, {0, 0}, "20+3 "},
        {"an empty range does nothing", {5, 0}, {30, 0}, ""},
    };
    for (const Case& c : cases) {
        AttributedText text = markedText();
        LiveStyler::conceal(text, c.range, c.active);
        EXPECT_EQ(hidden(text), c.hidden) << c.name;
    }
}

TEST(LiveStylerConceal, RevealsAgainAndDropsStaleHiding) {
    AttributedText text = markedText();
    text.add(key::mdHidden, true, {2, 4});  // stale: not markup
    // The active range lies past the 24 units, so no marker is near it: every one is hidden, and
    // the hiding set on the word itself is cleared.
    LiveStyler::conceal(text, {0, 24}, {30, 0});
    EXPECT_EQ(hidden(text), "0+2 6+2 11+3 20+3 ");
    // Now just the first line is gone over with itself active. Its markers lose their hiding, and
    // the fences keep theirs from the call before.
    LiveStyler::conceal(text, {0, 11}, {0, 11});
    EXPECT_EQ(hidden(text), "11+3 20+3 ");
}

TEST(LiveStylerConceal, AdjacentMarkersAreOneRun) {
    // The opening stars are marked in two pieces, 0+1 and 1+2, as markup of two nested spans would
    // be.
    AttributedText text(u"***a***");
    text.add(key::mdMarker, true, {0, 1});
    text.add(key::mdMarker, true, {1, 2});
    text.add(key::mdMarker, true, {4, 3});
    // The caret touches the end of the first two markers, which show together.
    LiveStyler::conceal(text, {0, 7}, {3, 0});
    // The caret at 3 touches the second piece but not the first, which ends at 1; both stay
    // visible because they are judged as one run.
    EXPECT_EQ(hidden(text), "4+3 ");
    // The caret at 7 touches the end of the closing stars, so those are revealed again and the
    // opening run is hidden as a whole.
    LiveStyler::conceal(text, {0, 7}, {7, 0});
    EXPECT_EQ(hidden(text), "0+3 ");
}

}  // namespace
}  // namespace tolva
