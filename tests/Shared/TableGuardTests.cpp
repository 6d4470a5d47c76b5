#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App/Editing/LiveStyler.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/HTMLPage.hpp"
#include "Shared/MarkdownTree.hpp"
#include "Shared/TableGuard.hpp"
#include "tests/Support/ParserXML.hpp"

using namespace tolva;

namespace {

std::string guardedXML(const std::string& markdown) {
    return tolva::testing::xmlOf(MarkdownTree::parse(markdown));
}

// The same configuration with the table extension attached as it is, without the bounds.
std::string unguardedXML(const std::string& markdown) {
    return tolva::testing::oneReadingXML(markdown);
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct Shape {
    std::size_t tables = 0;
    std::size_t rows = 0;  // body rows of all tables
    std::size_t paragraphs = 0;
};

Shape shapeOf(const std::string& markdown) {
    const MarkdownTree tree = MarkdownTree::parse(markdown);
    Shape shape;
    for (MarkdownNode block : tree.document().children()) {
        if (block.kind() == MarkdownKind::paragraph) ++shape.paragraphs;
        if (block.kind() != MarkdownKind::table) continue;
        ++shape.tables;
        for (MarkdownNode row : block.children()) shape.rows += row.isHeaderRow() ? 0 : 1;
    }
    return shape;
}

// A header of `columns` cells of `width` bytes (with their pipes) over `rows` rows of one
// short cell each.
std::string wideHeaderTable(std::size_t columns, std::size_t rows, std::size_t width = 9) {
    return "|" + repeat(std::string(width - 1, 'a') + "|", columns) + "\n|" +
           repeat(std::string(width - 1, '-') + "|", columns) + "\n" + repeat("x\n", rows);
}

// A small table whose rows are long runs of pipes.
std::string pipeRunTable(std::size_t pipes, std::size_t rows) {
    return "| a | b |\n|---|---|\n" + repeat(repeat("|", pipes) + "\n", rows);
}

}  // namespace

// Within the bounds the guarded parse is the extension's own, positions included.
TEST(TableGuard, TablesWithinTheBoundsParseAsTheExtensionParsesThem) {
    const std::string wide =
        "|" + repeat(" c |", 128) + "\n|" + repeat("-|", 128) + "\n|" + repeat(" d |", 128) + "\n";
    const std::string cases[] = {
        "| a | b |\n|---|---|\n| 1 | 2 |\n",
        "a | b\n-|-\n1 | 2\n3\n\nafter\n",
        "|a|b|c|\n|:-|:-:|-:|\n|1|2|\n|1|2|3|4|\n",
        "| a \\| b | c |\n| --- | --- |\n| \\\\| x |\n",
        "text above\n| a | b |\n| - | - |\n| 1 | 2 |\n",
        "> | a |\n> | - |\n> | 1 |\n",
        "- | a | b |\n  | - | - |\n  | 1 | 2 |\n",
        "| a |\r\n| - |\r\n| 1 |\r\n",
        "|a|\n|-|\n|1|\n> quote ends it\n",
        "|a|b|\n| -- | -- |  \n",
        "|a|\n|-\n",
        "a|b\n- | -\n",
        "a\n|\n",
        "a|b\n--- ---|-\n",
        "a|b\n-:|:-\n",
        "a|b\n\t-\t|\v-\f\n",
        "a|b\n-|-|\n",
        "a|b|\n|-|-\n",
        "a|b\n|-|-|-|\n",
        "a\n-\n",
        "a | b\n:-: | -x-\n",
        "para\n\n|a|\n|-|\n" + repeat("|r|\n", 50),
        wide,
    };
    for (const std::string& markdown : cases) {
        EXPECT_EQ(guardedXML(markdown), unguardedXML(markdown)) << markdown;
    }
}

// Past each bound the rest of the table is ordinary text, and the text is all still there.
TEST(TableGuard, RowsPastABoundAreOrdinaryText) {
    struct Case {
        const char* name;
        std::string markdown;
        Shape expected;
    };
    // 1025 columns fill 1024 cells per one-cell row: the row that finds more than 0x80000
    // filled in already is refused, so 513 rows are read and the 514th starts a paragraph.
    const Case cases[] = {
        {"filled cells", wideHeaderTable(1025, 600), {1, 513, 1}},
        {"a row of pipes", pipeRunTable(30'000, 1), {1, 0, 1}},
        {"pipes after good rows", "| a |\n|---|\n| 1 |\n| 2 |\n" + repeat("|", 5'000), {1, 2, 1}},
        {"a delimiter row too wide", "a\n" + repeat("-|", 20'000) + "\n", {0, 0, 1}},
        {"a header line too wide", repeat("|", 20'000) + "\n|-|-|\n", {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const Shape shape = shapeOf(c.markdown);
        EXPECT_EQ(shape.tables, c.expected.tables) << c.name;
        EXPECT_EQ(shape.rows, c.expected.rows) << c.name;
        EXPECT_EQ(shape.paragraphs, c.expected.paragraphs) << c.name;
    }
    // The budget is the document's: a second wide table fills nothing more.
    const Shape two = shapeOf(wideHeaderTable(1025, 600) + "\n" + wideHeaderTable(1025, 10));
    EXPECT_EQ(two.tables, 2u);
    EXPECT_EQ(two.rows, 513u);

    // Also when the text is long enough to be read in pieces: each piece alone stays within the
    // budget, the pieces together do not.
    const Shape pieces = shapeOf(repeat("Text above.\n\n" + wideHeaderTable(1025, 20) + "\n", 30));
    EXPECT_EQ(pieces.tables, 30u);
    EXPECT_EQ(pieces.rows, 513u);
    EXPECT_EQ(pieces.paragraphs, 35u);

    // A paragraph that failed as a header once stays a paragraph (each later delimiter row
    // would read the whole paragraph again).
    const Shape repeated = shapeOf(repeat("a|b|c\n-|-\n", 2'000) + "x|y\n-|-\n");
    EXPECT_EQ(repeated.tables, 0u);
    EXPECT_EQ(repeated.paragraphs, 1u);
}

TEST(TableGuard, RefusedRowsKeepTheirText) {
    const std::string markdown = "| a |\n|---|\n| 1 |\n" + repeat("|", 300) + " tail\n";
    const MarkdownTree tree = MarkdownTree::parse(markdown);
    MarkdownNode paragraph = tree.document().lastChild();
    ASSERT_EQ(paragraph.kind(), MarkdownKind::paragraph);
    std::string text;
    for (MarkdownNode child : paragraph.children()) text += child.literal();
    EXPECT_EQ(text, repeat("|", 300) + " tail");
}

namespace {

// Runs `work` in a child process whose address space is limited to `bytes`; true when the
// child finished normally.
template <typename Work>
bool finishesWithin(rlim_t bytes, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Hostile tables of about `size` bytes.
std::vector<std::pair<const char*, std::string>> hostileTables(std::size_t size) {
    return {
        {"wide header", wideHeaderTable(2'000, (size - 64'010) / 2, 16)},
        {"wide dense header", wideHeaderTable(10'000, (size - 40'010) / 2, 2)},
        {"pipe runs", pipeRunTable(30'000, size / 30'001)},
        {"full rows", "|" + repeat("a|", 10'000) + "\n|" + repeat("-|", 10'000) + "\n" +
                          repeat("|" + repeat("b|", 10'000) + "\n", (size - 40'010) / 20'002)},
        {"repeated delimiter rows", repeat("a|b|c\n-|-\n", size / 10)},
    };
}

}  // namespace

// The address-space limit would stop the sanitizers' own reservations, so these run in the
// plain build only.
#if defined(__SANITIZE_ADDRESS__)
#define TOLVA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVA_SANITIZED 1
#endif
#endif

#ifndef TOLVA_SANITIZED
TEST(TableGuard, HostileTablesRenderAPageInBoundedMemory) {
    // The largest file the preview reads; a page of ordinary text of this size takes about
    // 150 MB, and the bound leaves room for the process and the embedded fonts.
    constexpr rlim_t limit = 1'200'000'000;
    for (const auto& hostile : hostileTables(2'000'000)) {
        EXPECT_TRUE(finishesWithin(limit, [&] {
            const std::string page = HTMLPage::render(hostile.second, "/nonexistent", "");
            if (page.find("</main></body></html>") == std::string::npos) _exit(1);
        })) << hostile.first;
    }
}

TEST(TableGuard, HostileTablesStyleInTheLiveEditorInBoundedMemory) {
    constexpr rlim_t limit = 1'200'000'000;
    for (const auto& hostile : hostileTables(LiveStyler::plainLimit)) {
        const std::u16string text = unicode::fromUTF8(hostile.second);
        EXPECT_TRUE(finishesWithin(limit, [&] {
            const LiveStyler::Parsed parsed = LiveStyler::parse(text);
            if (parsed.plain) _exit(1);
        })) << hostile.first;
    }
}
#endif
