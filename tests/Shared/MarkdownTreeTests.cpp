/*
 * Checks the tree that MarkdownTree::parse builds, first its node kinds and properties on short
 * texts, then its behaviour on long texts and many threads. Short texts are compared with
 * hand-written kinds, values and source ranges. Long ones are turned into XML and compared with
 * one reading of the same text, since reading in pieces must not show in the result. The threaded
 * tests run parses side by side because parses share state in the inline parser. Their threads
 * report through counters, which the main thread reads after joining them.
 */
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <latch>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Shared/MarkdownTree.hpp"
#include "Shared/MarkdownWalk.hpp"
#include "Shared/ParseSplit.hpp"
#include "bench/MixedCorpus.hpp"
#include "tests/Support/ParserXML.hpp"

using namespace tolva;

namespace {
// The kinds of a tree in depth-first order, children in order.
std::vector<MarkdownKind> kindsOf(const std::string& markdown) {
    // The tree stays in a local variable for the whole walk, and just the kinds are copied out, so
    // nothing returned depends on the tree after it is gone.
    const MarkdownTree tree = MarkdownTree::parse(markdown);
    std::vector<MarkdownKind> kinds;
    for (MarkdownWalk walk(tree.document()); walk.next();) {
        // A container is visited twice, on the way in and on the way out. Counting the way in
        // alone lists it once, ahead of its children: "- a" gives document, list, item, paragraph,
        // text.
        if (walk.entering()) kinds.push_back(walk.node().kind());
    }
    return kinds;
}

// The blank line after each copy makes it a block of its own. It also adds two bytes to the size:
// the 21 bytes of "para ~~struck~~ words" become 23, so 14,000 copies are 322,000 bytes, past the
// 262,144 of the piecewise threshold, and 300 copies are 6,900.
std::string paragraphs(std::string_view paragraph, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) (text += paragraph) += "\n\n";
    return text;
}

std::size_t strikethroughsIn(const MarkdownTree& tree) {
    std::size_t count = 0;
    for (MarkdownWalk walk(tree.document()); walk.next();) {
        if (walk.entering() && walk.node().kind() == MarkdownKind::strikethrough) ++count;
    }
    return count;
}
}  // namespace

TEST(MarkdownTree, EveryNodeKind) {
    using K = MarkdownKind;
    struct Case {
        const char* name;
        std::string markdown;
        std::vector<K> kinds;
    };
    // Some rows show what leaves no node. The table's delimiter line is absent from the kinds, so
    // three source lines give two rows. A line end gives a soft break, and two spaces before it a
    // line break.
    const Case cases[] = {
        {"heading", "## Hi", {K::document, K::heading, K::text}},
        {"quote", "> q", {K::document, K::blockQuote, K::paragraph, K::text}},
        {"list", "- a", {K::document, K::list, K::item, K::paragraph, K::text}},
        {"fenced code", "```swift\nx\n```", {K::document, K::codeBlock}},
        {"html block", "<div>\nx\n</div>", {K::document, K::htmlBlock}},
        {"thematic break", "***", {K::document, K::thematicBreak}},
        {"breaks",
         "a\nb  \nc",
         {K::document, K::paragraph, K::text, K::softBreak, K::text, K::lineBreak, K::text}},
        {"inlines",
         "*e* **s** ~~d~~ `c` <b>",
         {K::document, K::paragraph, K::emphasis, K::text, K::text, K::strong, K::text, K::text,
          K::strikethrough, K::text, K::text, K::code, K::text, K::inlineHTML}},
        {"link and image",
         "[l](u) ![i](p.png)",
         {K::document, K::paragraph, K::link, K::text, K::text, K::image, K::text}},
        {"table",
         "|a|\n|-|\n|1|",
         {K::document, K::table, K::tableRow, K::tableCell, K::text, K::tableRow, K::tableCell,
          K::text}},
    };
    for (const Case& c : cases) EXPECT_EQ(kindsOf(c.markdown), c.kinds) << c.name;
}

TEST(MarkdownTree, Properties) {
    const MarkdownTree tree = MarkdownTree::parse(
        "### Three\n\n3. x\n4. y\n\n- [x] done\n- [ ] open\n- plain\n\n```py extra\ncode\n```\n\n"
        "|l|c|r|n|\n|:-|:-:|-:|-|\n|1|2|3|4|\n\n[t](http://x \"T\") it's\n");
    // From here the test steps from block to block with next(), so each group of checks relies on
    // the order of blocks in the text. A block added to the Markdown shifts all groups after it.
    // Columns start at 1 and the end is inclusive: "### Three" has nine characters and covers 1 to
    // 9.
    MarkdownNode node = tree.document().firstChild();
    EXPECT_EQ(node.headingLevel(), 3);
    EXPECT_EQ(node.sourceRange(), (SourceRange{{1, 1}, {1, 9}}));

    node = node.next();
    EXPECT_EQ(node.listType(), ListType::ordered);
    EXPECT_EQ(node.listStart(), 3);
    EXPECT_TRUE(node.isTightList());

    node = node.next();
    // The optional keeps three answers apart: checked, unchecked, and no task item at all. A plain
    // bool would make "- plain" look like an open task.
    std::vector<std::optional<bool>> tasks;
    for (MarkdownNode item : node.children()) tasks.push_back(item.taskChecked());
    EXPECT_EQ(tasks, (std::vector<std::optional<bool>>{true, false, std::nullopt}));

    node = node.next();
    EXPECT_EQ(node.kind(), MarkdownKind::codeBlock);
    EXPECT_EQ(node.fenceInfo(), "py extra");
    EXPECT_EQ(node.literal(), "code\n");
    EXPECT_TRUE(node.isFenced());

    node = node.next();
    EXPECT_EQ(node.tableAlignments(),
              (std::vector<TableAlignment>{TableAlignment::left, TableAlignment::center,
                                           TableAlignment::right, TableAlignment::none}));
    EXPECT_TRUE(node.firstChild().isHeaderRow());
    EXPECT_FALSE(node.lastChild().isHeaderRow());

    node = node.next();
    // The link's next sibling must hold " it’s" as one text node, although the apostrophe is
    // replaced during parsing. Text split around it would fail the check below.
    const MarkdownNode link = node.firstChild();
    EXPECT_EQ(link.destination(), "http://x");
    EXPECT_EQ(link.title(), "T");
    // Smart punctuation turns the straight apostrophe into a curly one.
    EXPECT_EQ(link.next().literal(), " it\u2019s");
}

TEST(MarkdownTree, CodeSpanRangeCoversOnlyItsContent) {
    const MarkdownTree tree = MarkdownTree::parse("x ``code`` y");
    // The path is paragraph, then the text "x ", then the code span. In the source the opening
    // backticks take columns 3 and 4, so the content runs from 5 to 8.
    const MarkdownNode code = tree.document().firstChild().firstChild().next();
    ASSERT_EQ(code.kind(), MarkdownKind::code);
    EXPECT_EQ(code.sourceRange(), (SourceRange{{1, 5}, {1, 8}}));
}

TEST(MarkdownTree, LineEndsCountAsTheParserSplitsThem) {
    // CR, LF and CR LF each end a line.
    const MarkdownTree tree = MarkdownTree::parse("a\rb\r\n\r\n# c\n");
    const MarkdownNode heading = tree.document().lastChild();
    EXPECT_EQ(heading.kind(), MarkdownKind::heading);
    EXPECT_EQ(heading.sourceRange().start.line, 4);
}

TEST(MarkdownTree, ParsesOnManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    // The vector has its full size before a thread starts and is not resized, so each thread can
    // add to its own element without a lock.
    std::vector<int> headings(8);
    for (std::size_t t = 0; t < headings.size(); ++t) {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const MarkdownTree tree =
                    MarkdownTree::parse("# h\n\n|a|\n|-|\n|~~b~~|\n\n- [x] t\n");
                if (tree.document().firstChild().kind() == MarkdownKind::heading) ++headings[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int count : headings) EXPECT_EQ(count, 200);
}

namespace {

// `unit` repeated until the text has at least 300,000 bytes.
std::string longText(std::string_view unit) {
    // Whole copies are added until the size is reached, so a unit is not broken off in the middle.
    // The unit must not be empty, or the loop would not end. The result is also past the 256 KB at
    // which parsing goes piecewise.
    std::string text;
    while (text.size() < 300'000) text += unit;
    return text;
}

}  // namespace

// A long text is read in pieces on several threads; the joined tree, line numbers and columns
// included, is the tree that one reading of the whole text makes.
TEST(MarkdownTree, LongTextsReadInPiecesParseAsOneReading) {
    const std::string prose = "Prose with *emphasis*, ~~struck~~ and `code` \"quoted\".\n\n";
    struct Case {
        const char* name;
        std::string markdown;
        bool cut;  // whether the text is cut at all
    };
    // Most rows put an empty line where a cut would do harm, such as inside a fence, a comment or
    // a list item. The rows with definitions test links across pieces: a label defined in the last
    // piece must resolve in the first, and of several definitions the earliest in the text must
    // win.
    const Case cases[] = {
        {"mixed document", bench::corpus(400'000), true},
        {"fences holding empty lines", longText("```c\nint a;\n\nint b;\n```\n\n" + prose), true},
        {"tilde fence closed by a longer run",
         longText("~~~~\ncode\n\nnot closed ~~~\n~~~~~\n\n" + prose), true},
        {"a fence never closed", longText(prose) + "```\n" + longText(prose), true},
        {"comments holding empty lines", longText("<!-- note\n\nhidden text\n-->\n\n" + prose),
         true},
        {"a declaration over empty lines", longText("<!DOCTYPE x\n\nStill inside\n\n>\n\n" + prose),
         true},
        {"pre over empty lines", longText("<pre>\n\nline\n\n</pre>\n\n" + prose), true},
        {"div blocks", longText("<div>\n\nText in div\n\n</div>\n\n" + prose), true},
        {"lists then text",
         longText("- one\n- two\n\n  more of two\n\nAfter\n\n1. a\n2. b\n\n" + prose), true},
        {"quotes with open fences", longText("> ```\n> code\n\nAfter the quote\n\n"), true},
        {"indented code", longText("    code\n\n    more\n\n" + prose), true},
        {"headings and tables",
         longText("Title\n=====\n\n| a | b |\n|---|:-:|\n| 1 | ~~2~~ |\n\n- [x] done\n\n"), true},
        {"CR LF line ends", longText("# Head\r\n\r\nText *a*\r\nmore\r\n\r\n"), true},
        {"lone CR line ends", longText("# Head\r\rText *a*\rmore\r\r"), false},
        {"no line end at the end", longText(prose) + "last words", true},
        {"a definition after its uses", longText("A [link][r] here.\n\n") + "[r]: /target\n", true},
        {"definitions of one label in several pieces: the first counts",
         "[Dup]: /first \"one\"\n\n" + longText("See [dup] and [DUP][] and [x].\n\n") +
             "[dup]: /second\n\n[x]: <> 'empty'\n\n" + longText("Again [dup], [x].\n\n"),
         true},
        {"definitions in quotes and items",
         longText("Use [q], [i] and [ \n r \n].\n\n") +
             "> [q]: /quoted\n\n- [i]: /item\n  text\n\n[R]: /r (paren)\n",
         true},
        {"text beyond ASCII",
         longText("Word \xC3\x9C"
                  "ber \xE2\x80\x94 \xE2\x80\x9Cq\xE2\x80\x9D\n\n"),
         true},
    };
    for (const Case& c : cases) {
        // Without this check, a row whose text is not cut would compare two whole readings and
        // pass without testing the joining. The lone CR row expects no cut.
        EXPECT_EQ(!ParseSplit::cuts(c.markdown, 8).empty(), c.cut) << c.name;
        const MarkdownTree tree = MarkdownTree::parse(c.markdown);
        const std::string pieces = tolva::testing::xmlOf(tree);
        const std::string whole = tolva::testing::oneReadingXML(c.markdown);
        // Compared without the framework's line diff, which cannot cope with texts this long.
        const auto differ = std::mismatch(pieces.begin(), pieces.end(), whole.begin(), whole.end());
        EXPECT_TRUE(pieces == whole)
            << c.name << ": first difference at byte " << (differ.first - pieces.begin()) << ": "
            << std::string(differ.first, std::min(differ.first + 200, pieces.end())) << " / "
            << std::string(differ.second, std::min(differ.second + 200, whole.end()));
    }
}
TEST(MarkdownTree, ParsesOnOtherThreadsLeaveStrikethroughAlone) {
    // A parse that finishes clears the inline parser's characters, which all parses share,
    // while the others may still be reading "~~". A short text is read whole; a text past the
    // piecewise threshold (256 KB) is read in pieces, each on a thread of its own.
    struct Case {
        const char* name;
        std::size_t paragraphs;
        int rounds;
    };
    const Case cases[] = {
        {"300 paragraphs, read whole", 300, 150},
        {"14000 paragraphs, read in pieces", 14000, 4},
    };
    for (const Case& c : cases) {
        const std::string text = paragraphs("para ~~struck~~ words", c.paragraphs);
        std::vector<int> wrong(8);
        // The count must equal the number of threads that arrive. With fewer threads than the
        // count, all of them would wait forever.
        std::latch start(static_cast<std::ptrdiff_t>(wrong.size()));
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < wrong.size(); ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (int i = 0; i < c.rounds; ++i) {
                    // Each paragraph holds one struck word, so a correct parse has as many
                    // strikethrough nodes as paragraphs. A lower count means that "~~" was read as
                    // plain text somewhere.
                    if (strikethroughsIn(MarkdownTree::parse(text)) != c.paragraphs) ++wrong[t];
                }
            });
        }
        for (auto& thread : threads) thread.join();
        for (std::size_t t = 0; t < wrong.size(); ++t) {
            EXPECT_EQ(wrong[t], 0) << c.name << ", thread " << t << " of " << c.rounds << " parses";
        }
    }
}

// Nothing is asserted about the trees: a parse that waits forever shows as a test that does not
// end.
TEST(MarkdownTree, ParsesStartedTogetherAllFinish) {
    // Texts with inline text and without, none at all, and long ones read in pieces: a parse
    // waiting for the others to finish reading must not wait on one that never reads.
    const std::string texts[] = {
        "",
        "```\ncode\n```\n",
        "    indented\n",
        "# h ~~s~~\n",
        "<!--\n\n-->\n",
        "---\n",
        paragraphs("a ~~b~~ c", 30000),
        paragraphs("```\ncode\n```", 20000),
    };
    std::vector<std::thread> threads;
    std::latch start(8);
    for (std::size_t t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (std::size_t i = 0; i < std::size(texts); ++i) {
                // Thread t starts at text t and wraps around, so thread 7 takes text 7 and then
                // text 0. Each thread parses all eight texts once, and the shifted starts put
                // different kinds of text side by side.
                MarkdownTree::parse(texts[(i + t) % std::size(texts)]);
            }
        });
    }
    for (auto& thread : threads) thread.join();
}
