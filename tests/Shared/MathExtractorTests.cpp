/*
 * Checks the round trip that carries formulas past Markdown parsing. The extract function replaces
 * each formula with a short placeholder and collects the sources in a list, and restore later
 * finds the placeholders in HTML and puts the formulas back. The number in a placeholder is the
 * formula's position in that list, so text and list belong together. The tests cover the
 * placeholder format, what counts as a formula, protected code, the limits, and how restoring
 * differs between text and tags.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Shared/LaTeX.hpp"
#include "Shared/MathExtractor.hpp"

using tolva::LaTeX;
using tolva::MathExtractor;

namespace tolva {
// It stands in namespace tolva so that argument-dependent lookup finds it when the test framework
// compares vectors of formulas. A field added to Formula must be added here too, or a difference
// in it would go unnoticed.
bool operator==(const MathExtractor::Formula& a, const MathExtractor::Formula& b) {
    return a.display == b.display && a.src == b.src;
}
// GoogleTest finds this by its name and argument type and uses it in failure messages, where a
// formula then reads as display "x" or inline "x".
void PrintTo(const MathExtractor::Formula& f, std::ostream* os) {
    *os << (f.display ? "display " : "inline ") << '"' << f.src << '"';
}
}  // namespace tolva

namespace {

using Formulas = std::vector<MathExtractor::Formula>;

std::string repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

}  // namespace

TEST(MathExtractor, Placeholders) {
    EXPECT_EQ(MathExtractor::placeholder(false, 0), "\uE000I0\uE001");
    EXPECT_EQ(MathExtractor::placeholder(true, 10), "\uE000B10\uE001");
}

// Only the form the extraction writes reads back as a placeholder.
TEST(MathExtractor, PlaceholdersReadBackOnlyAsWritten) {
    struct Case {
        const char* text;
        std::size_t at;
        std::optional<std::tuple<bool, std::size_t, std::size_t>> read;  // display, index, bytes
    };
    // Lengths are in bytes, and the two private-use marks take three bytes each in UTF-8. So index
    // 0 gives 3 + 1 + 1 + 3 = 8, index 499 gives 10, and 999999 gives 13. The position is a byte
    // offset as well.
    const Case cases[] = {
        {"\uE000I0\uE001", 0, std::tuple{false, 0, 8}},
        {"x \uE000B499\uE001 y", 2, std::tuple{true, 499, 10}},
        {"\uE000I999999\uE001", 0, std::tuple{false, 999999, 13}},
        {"\uE000I1000000\uE001", 0, std::nullopt},  // longer than any index
        {"\uE000I01\uE001", 0, std::nullopt},       // leading zero
        {"\uE000X1\uE001", 0, std::nullopt},
        {"\uE000I\uE001", 0, std::nullopt},
        {"\uE000I12", 0, std::nullopt},
        {"\uE000I1 \uE001", 0, std::nullopt},
        {"\uE000", 0, std::nullopt},
        {"a\uE000I1\uE001", 0, std::nullopt},  // not at its start
    };
    for (const Case& c : cases) {
        const auto p = MathExtractor::readPlaceholder(c.text, c.at);
        // This stops the test when just one side has a value. After it both are present or both
        // are absent, so the check for p also covers reading c.read below.
        ASSERT_EQ(p.has_value(), c.read.has_value()) << c.text;
        if (!p) continue;
        EXPECT_EQ(std::tuple(p->display, p->index, p->length), *c.read) << c.text;
    }
}

TEST(MathExtractor, WhatIsMath) {
    struct Case {
        const char* name;
        std::string markdown;
        std::string text;
        Formulas formulas;
    };
    // Both kinds share one numbering: in "$a$ and $$b$$" the display formula is B1, not B0. Blank
    // lines are put around a display placeholder so that it becomes a paragraph of its own. When
    // an attempt fails, its dollar stays as text and the search goes on behind it: in "$x $y$" the
    // second dollar can't close after a space, but it can open "$y$".
    const Case cases[] = {
        {"inline", "a $x^2$ b", "a \uE000I0\uE001 b", {{false, "x^2"}}},
        {"display splits the paragraph", "a $$x$$ b", "a \n\n\uE000B0\uE001\n\n b", {{true, "x"}}},
        {"two in order",
         "$a$ and $$b$$",
         "\uE000I0\uE001 and \n\n\uE000B1\uE001\n\n",
         {{false, "a"}, {true, "b"}}},
        {"escaped dollar", "\\$x$", "\\$x$", {}},
        {"two prices", "costs $5 or $6 today", "costs $5 or $6 today", {}},
        {"space after the opening", "$ x$", "$ x$", {}},
        {"space before the closing", "$x $", "$x $", {}},
        {"closing followed by a digit", "$x$5", "$x$5", {}},
        {"failed closing tries no later dollar", "$x $y$", "$x \uE000I0\uE001", {{false, "y"}}},
        {"closing followed by a dot", "$x$.", "\uE000I0\uE001.", {{false, "x"}}},
        {"closing followed by a comma", "$x$, y", "\uE000I0\uE001, y", {{false, "x"}}},
        {"escaped dollar inside", "$a\\$b$", "\uE000I0\uE001", {{false, "a\\$b"}}},
        {"line feed ends inline", "$a\nb$", "$a\nb$", {}},
        {"CR LF ends an inline attempt", "$a\r\nb$", "$a\r\nb$", {}},
        {"lone CR ends an inline attempt", "$a\rb$", "$a\rb$", {}},
        {"empty inline", "$$ x", "$$ x", {}},
        {"lone dollar at the end", "x $", "x $", {}},
        {"display over lines", "$$a\n\nb$$", "\n\n\uE000B0\uE001\n\n", {{true, "a\n\nb"}}},
        {"display closed after a backslash",
         "$$a\\$$b",
         "\n\n\uE000B0\uE001\n\nb",
         {{true, "a\\"}}},
        {"four dollars give an empty display", "$$$$", "\n\n\uE000B0\uE001\n\n", {{true, ""}}},
        {"two dollars stay", "$$", "$$", {}},
        {"unclosed display falls back to inline", "$$x$", "$\uE000I0\uE001", {{false, "x"}}},
        {"display in a list item", "- a $$x$$", "- a \n\n\uE000B0\uE001\n\n", {{true, "x"}}},
        {"letter with combining mark", "$e\xCC\x81$", "\uE000I0\uE001", {{false, "e\xCC\x81"}}},
        {"text in other scripts around",
         "\xC3\xA9 $\xCE\xB1$ \xE4\xB8\xAD",
         "\xC3\xA9 \uE000I0\uE001 \xE4\xB8\xAD",
         {{false, "\xCE\xB1"}}},
        {"dollar with a combining mark opens nothing", "$\xCC\x81x$", "$\xCC\x81x$", {}},
        {"dollar with a combining mark does not close",
         "$x$\xCC\x81 y$",
         "\uE000I0\uE001",
         {{false, "x$\xCC\x81 y"}}},
        {"prepended mark takes the dollar after it", "\xD8\x80$x$", "\xD8\x80$x$", {}},
        {"backslash with a combining mark escapes nothing",
         "\\\xCC\x81$x$",
         "\\\xCC\x81\uE000I0\uE001",
         {{false, "x"}}},
        {"broken byte beside a formula", "\xFF $x$", "\uFFFD \uE000I0\uE001", {{false, "x"}}},
    };
    for (const Case& c : cases) {
        const MathExtractor::Extraction e = MathExtractor::extract(c.markdown);
        // The text is compared as well as the formulas, since wrong blank lines or a wrong number
        // would not show in the list. The broken-byte row expects U+FFFD in a text that has a
        // formula, while the last test of the file expects invalid bytes to stay when there is
        // none.
        EXPECT_EQ(e.text, c.text) << c.name;
        EXPECT_EQ(e.formulas, c.formulas) << c.name;
    }
}

TEST(MathExtractor, CodeIsProtected) {
    struct Case {
        const char* name;
        std::string markdown;
        std::size_t formulas;
    };
    // Each count tells which dollars lie outside code. In "``a`$x$`b`` $y$" the single backticks
    // don't close the double run, so "$x$" is inside the span and one formula is left. In "``$x$`
    // $y$" no run of two follows, so nothing is protected and both count.
    const Case cases[] = {
        {"backtick fence", "```\n$x$\n```\n", 0},
        {"tilde fence", "~~~\n$x$\n~~~", 0},
        {"fence indented three", "   ```tex\n$x$\n```", 0},
        {"fence after a line", "a\n```\n$x$\n```", 0},
        {"unclosed fence protects the rest", "```\n$x$\n\n$y$", 0},
        {"closing line may be indented and carry more", "```\n$x$\n      ```` more\n$y$", 1},
        {"other fence character does not close", "```\n~~~\n$x$", 0},
        {"after the closing fence", "```\n$x$\n```\n$y$", 1},
        {"four spaces: no fence, unclosed run", "    ```\n$x$", 1},
        {"code span", "`$x$` $y$", 1},
        {"double backtick span passes single runs", "``a`$x$`b`` $y$", 1},
        {"run of other length does not close", "``$x$` $y$", 2},
        {"unclosed run protects nothing after it", "`a $x$", 1},
        {"escaped backtick opens no span", "\\`$x$`", 1},
        {"CR LF lines: a fence after a line end", "a\r\n~~~\r\n$x$\r\n~~~\r\n$y$", 1},
        {"lone CR lines: a fence after a line end", "a\r~~~\r$x$\r~~~\r$y$", 1},
    };
    for (const Case& c : cases) {
        const MathExtractor::Extraction e = MathExtractor::extract(c.markdown);
        EXPECT_EQ(e.formulas.size(), c.formulas) << c.name;
        // With no formula found, the text must also be the input itself. The count alone would
        // miss a change made to protected code.
        if (c.formulas == 0) {
            EXPECT_EQ(e.text, c.markdown) << c.name;
        }
    }
    // The formula inside the fence takes no number, so the one after it is still number 0.
    EXPECT_EQ(MathExtractor::extract("```\n$x$\n```\n$y$").text, "```\n$x$\n```\n\uE000I0\uE001");
}

TEST(MathExtractor, Limits) {
    // An inline formula closes at most 499 characters after its opening dollar sign.
    EXPECT_EQ(MathExtractor::extract("$" + repeat("a", 498) + "$").formulas.size(), 1u);
    // With 499 letters the closing dollar is 500 characters after the opening one, one too many.
    // With 498 it is at 499 and still counts.
    EXPECT_EQ(MathExtractor::extract("$" + repeat("a", 499) + "$").formulas.size(), 0u);
    // Characters are user-perceived: a letter with a combining mark counts once.
    EXPECT_EQ(MathExtractor::extract("$" + repeat("e\xCC\x81", 498) + "$").formulas.size(), 1u);
    // A display formula's closing pair begins at most 4999 characters after the first dollar.
    EXPECT_EQ(MathExtractor::extract("$$" + repeat("a", 4997) + "$$").formulas.size(), 1u);
    // The closing pair begins at 2 + 4998 = 5000, one past the limit. The second dollar may then
    // open an inline formula, but no closing dollar comes within 499 characters, so the list stays
    // empty.
    const MathExtractor::Extraction longer =
        MathExtractor::extract("$$" + repeat("a", 4998) + "$$");
    EXPECT_EQ(longer.formulas.size(), 0u);

    // The 501st formula and every later one stay text with their dollar signs.
    const MathExtractor::Extraction many = MathExtractor::extract(repeat("$x$ ", 502));
    ASSERT_EQ(many.formulas.size(), 500u);
    // The tail has 19 bytes: ten for placeholder 499, one for the space after it, and four for
    // each of the two formulas left as "$x$ ".
    EXPECT_EQ(many.text.substr(many.text.size() - 19), "\uE000I499\uE001 $x$ $x$ ");
}

TEST(MathExtractor, RestoresMathML) {
    // The MathML for the formula x is written out once for each kind. The rows can then show what
    // differs around it: a span for inline, and a div for display that replaces a paragraph
    // holding nothing else.
    const std::string inlineX =
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"inline\"><mrow><mi>x</mi>"
        "</mrow></math>";
    const std::string blockX =
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mrow><mi>x</mi>"
        "</mrow></math>";
    struct Case {
        const char* name;
        std::string html;
        Formulas formulas;
        std::string expected;
    };
    // The place of a placeholder decides its form. In text it becomes MathML; inside a tag it
    // becomes the source between its dollar signs, escaped for HTML, so "f(x)<1" in an alt text is
    // written "$f(x)&lt;1$". A number is used up separately in text and in tags: the link row
    // restores number 0 in both, while a second copy in the same kind of place stays as typed.
    // Telling tags from text depends on quotes, as a ">" inside a quoted value does not end the
    // tag.
    const Case cases[] = {
        {"inline in a paragraph",
         "<p>a \uE000I0\uE001 b</p>\n",
         {{false, "x"}},
         "<p>a <span class=\"math-inline\">" + inlineX + "</span> b</p>\n"},
        {"display paragraph becomes the block",
         "<p>a</p>\n<p>\uE000B0\uE001</p>\n",
         {{true, "x"}},
         "<p>a</p>\n<div class=\"math\">" + blockX + "</div>\n"},
        {"display in a table cell",
         "<td>\uE000B0\uE001</td>",
         {{true, "x"}},
         "<td><div class=\"math\">" + blockX + "</div></td>"},
        {"display sharing its paragraph",
         "<p>\uE000B0\uE001 a</p>",
         {{true, "x"}},
         "<p><div class=\"math\">" + blockX + "</div> a</p>"},
        {"image alt text",
         "<p><img src=\"data:image/png;base64,AA==\" alt=\"Plot of \uE000I0\uE001\"></p>",
         {{false, "f(x)<1"}},
         "<p><img src=\"data:image/png;base64,AA==\" alt=\"Plot of $f(x)&lt;1$\"></p>"},
        {"link destination",
         "<a href=\"\uE000I0\uE001.html\">t \uE000I0\uE001</a>",
         {{false, "x"}},
         "<a href=\"$x$.html\">t <span class=\"math-inline\">" + inlineX + "</span></a>"},
        {"display in an attribute",
         "<span title=\"\uE000B0\uE001\">",
         {{true, "a&b"}},
         "<span title=\"$$a&amp;b$$\">"},
        {"single-quoted value",
         "<b title='\uE000I0\uE001'>",
         {{false, "'"}},
         "<b title='$&#39;$'>"},
        {"greater-than inside a quoted value",
         "<b title=\"a>b \uE000I0\uE001\">\uE000I0\uE001",
         {{false, "x"}},
         "<b title=\"a>b $x$\"><span class=\"math-inline\">" + inlineX + "</span>"},
        {"a copy of a placeholder stays as typed",
         "<p>\uE000I0\uE001 \uE000I0\uE001</p><a title=\"\uE000I0\uE001\">",
         {{false, "x"}},
         "<p><span class=\"math-inline\">" + inlineX +
             "</span> \uE000I0\uE001</p><a title=\"$x$\">"},
        {"a copy of a placeholder in a tag stays as typed",
         "<a title=\"\uE000I0\uE001\uE000I0\uE001\">",
         {{false, "x"}},
         "<a title=\"$x$\uE000I0\uE001\">"},
        {"a copy of a display placeholder stays as typed",
         "<p>\uE000B0\uE001</p>\n<p>\uE000B0\uE001</p>",
         {{true, "x"}},
         "<div class=\"math\">" + blockX + "</div>\n<p>\uE000B0\uE001</p>"},
        {"unclosed quote runs to the end",
         "<a title=\"b> \uE000I0\uE001",
         {{false, "x"}},
         "<a title=\"b> $x$"},
        {"unknown index stays", "<p>\uE000I1\uE001</p>", {{false, "x"}}, "<p>\uE000I1\uE001</p>"},
        {"wrong kind stays", "<p>\uE000B0\uE001</p>", {{false, "x"}}, "<p>\uE000B0\uE001</p>"},
        {"leading zero stays", "\uE000I00\uE001", {{false, "x"}}, "\uE000I00\uE001"},
        {"unclosed placeholder stays", "\uE000I0 x", {{false, "x"}}, "\uE000I0 x"},
        {"comment opens no tag",
         "<!-- it's \uE000I0\uE001 -->\uE000I1\uE001",
         {{false, "x"}, {false, "x"}},
         "<!-- it's <span class=\"math-inline\">" + inlineX +
             "</span> --><span class=\"math-inline\">" + inlineX + "</span>"},
        {"less-than in text opens no tag",
         "1 < \uE000I0\uE001",
         {{false, "x"}},
         "1 < <span class=\"math-inline\">" + inlineX + "</span>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathExtractor::restore(c.html, c.formulas), c.expected) << c.name;
    }
    // With an empty list even index 0 is out of range, so the placeholder must stay instead of
    // reading past the end.
    EXPECT_EQ(MathExtractor::restore("<p>\uE000I0\uE001</p>", {}), "<p>\uE000I0\uE001</p>");
}

// Eleven formulas are the fewest that give a two-digit number: b is number 1 and k is number 10. A
// search for the start of a placeholder without its end mark would find number 1 inside number 10.
TEST(MathExtractor, PlaceholderOneIsNotTheStartOfTen) {
    const MathExtractor::Extraction e =
        MathExtractor::extract("$a$ $b$ $c$ $d$ $e$ $f$ $g$ $h$ $i$ $j$ $k$");
    // A shorter list must stop the test here, before element 10 is read.
    ASSERT_EQ(e.formulas.size(), 11u);
    EXPECT_EQ(e.formulas[10].src, "k");
    const std::string html = MathExtractor::restore("<p>" + e.text + "</p>", e.formulas);
    const std::size_t b = html.find("<mi>b</mi>");
    const std::size_t k = html.find("<mi>k</mi>");
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(k, std::string::npos);
    EXPECT_LT(b, k);
    // No opening mark may be left, which shows that all eleven placeholders were replaced.
    EXPECT_EQ(html.find("\uE000"), std::string::npos);
    // If number 10 were taken for number 1, b's formula would appear in k's place with the
    // left-over "0" right behind it.
    EXPECT_EQ(html.find("<mi>b</mi></mrow></math></span>0"), std::string::npos);
}

TEST(MathExtractor, RoundTripKeepsTextWithoutMath) {
    // Each text has a different reason to yield nothing: no dollar, a price that is not closed, a
    // space after the dollar beside invalid bytes, and a formula between backticks.
    const std::string texts[] = {"plain text", "costs $5", "\xFF\xFE broken $ 1", "``` $x$ ```"};
    for (const std::string& text : texts) {
        const MathExtractor::Extraction e = MathExtractor::extract(text);
        EXPECT_EQ(e.text, text);
        EXPECT_TRUE(e.formulas.empty());
    }
}
