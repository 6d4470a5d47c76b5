/*
 * Runs Highlighter over short snippets and checks its two results, the token list and the HTML.
 * Rows of cases give the expected tokens, and both sides are turned into the same text by describe
 * before they are compared. The HTML is first checked literally on a few inputs. The last test
 * then feeds the whole cases table and some harder strings through html, reads the spans back with
 * readHighlightedHTML and requires them to match tokens. Locations and lengths count UTF-16 units
 * throughout, not characters or bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Unicode.hpp"
#include "Shared/Highlighter.hpp"
#include "tests/Shared/HighlightedHTML.hpp"

using tolva::Highlighter;

namespace {

// A token as a row writes it: class name, start and length in UTF-16 units. An emoji outside the
// BMP takes two units, so in "\U0001F600 if" the keyword starts at 3. The class is a view and owns
// no text; the rows point it at string literals.
struct Expected {
    std::string_view cls;
    std::size_t location;
    std::size_t length;
};

// "k 0 3, f 4 4": readable on failure, and the same form for both sides.
std::string describe(const std::vector<Expected>& tokens) {
    std::string out;
    for (const Expected& t : tokens) {
        // The separator goes before each token but the first, so a list without tokens gives an
        // empty string.
        if (!out.empty()) out += ", ";
        out +=
            std::string(t.cls) + " " + std::to_string(t.location) + " " + std::to_string(t.length);
    }
    return out;
}

// Converts to Expected and hands over to the other overload, so the format exists in one place and
// a mismatch can only come from the tokens. The order is kept as delivered, which makes the order
// of tokens part of what is checked.
std::string describe(const std::vector<Highlighter::Token>& tokens) {
    std::vector<Expected> plain;
    for (const Highlighter::Token& t : tokens) {
        plain.push_back({tolva::className(t.cls), t.range.location, t.range.length});
    }
    return describe(plain);
}

// The renderer tests have a struct of the same name with other fields. The unnamed namespace keeps
// each local to its own file, so the two do not clash when linked into one program.
struct Case {
    const char* name;
    const char16_t* lang;
    const char16_t* code;
    std::vector<Expected> tokens;
};

const Case cases[] = {
    // C-like family
    {"c keywords, function and type",
     u"c",
     u"int main(void) { return Foo; }",
     {{"k", 0, 3}, {"f", 4, 4}, {"k", 9, 4}, {"k", 17, 6}, {"t", 24, 3}}},
    {"self and Self are keywords, SELF a type, one capital nothing",
     u"swift",
     u"self Self SELF T",
     {{"k", 0, 4}, {"k", 5, 4}, {"t", 10, 4}}},
    {"keyword before ( stays k; blank before ( is no call",
     u"js",
     u"if(x) foo (y) bar()",
     {{"k", 0, 2}, {"f", 14, 3}}},
    {"capitalised call is a function", u"kotlin", u"Foo() Foo", {{"f", 0, 3}, {"t", 6, 3}}},
    {"line and block comments", u"c", u"a // x\nb /* y\n */ c", {{"c", 2, 4}, {"c", 9, 8}}},
    {"unterminated block comment runs to the end", u"c", u"x /* never", {{"c", 2, 8}}},
    {"block closer is searched after the opener", u"c", u"/*/ a */b", {{"c", 0, 8}}},
    {"block comments do not nest", u"c", u"/* /* */ x */", {{"c", 0, 8}}},
    {"line comment starts inside punctuation", u"cpp", u"a+//x", {{"c", 2, 3}}},
    {"escaped quote keeps the string open", u"c", u"\"a\\\"b\" x", {{"s", 0, 6}}},
    {"unterminated string stops before the line feed", u"c", u"\"abc\nx", {{"s", 0, 4}}},
    {"backslash carries the string over a line feed", u"c", u"\"a\\\nb\" c", {{"s", 0, 6}}},
    {"backtick string spans lines", u"js", u"`a\nb` c", {{"s", 0, 5}}},
    {"unterminated string at the end", u"c", u"'abc", {{"s", 0, 4}}},
    {"backslash at the very end", u"c", u"\"a\\", {{"s", 0, 3}}},
    {"other quotes inside a string", u"ts", u"\"it's `x`\"", {{"s", 0, 10}}},
    {"CR LF ends no line comment", u"c", u"// a\r\nb", {{"c", 0, 7}}},
    {"CR LF ends no string", u"c", u"\"a\r\nb\" c", {{"s", 0, 6}}},
    {"a lone line feed after CR LF ends the comment", u"c", u"// a\r\n\nb", {{"c", 0, 6}}},
    {"a lone CR ends no line comment", u"c", u"// a\rb\nc", {{"c", 0, 6}}},
    {"numbers: hex, decimal, exponent, unit, trailing dot",
     u"c",
     u"0x1F 3.14 1e10 10px 1. x1 a.5 5.a",
     {{"n", 0, 4},
      {"n", 5, 4},
      {"n", 10, 4},
      {"n", 15, 4},
      {"n", 20, 1},
      {"n", 28, 1},
      {"n", 30, 1}}},
    {"dotted number is one run", u"go", u"1.2.3", {{"n", 0, 5}}},
    {"non-ASCII digits are numeric", u"c", u"\u0663\u0664 x", {{"n", 0, 2}}},
    {"underscore words and digits", u"rust", u"_x1 x_1 __init__(", {{"f", 8, 8}}},
    {"dollar sign is plain text outside the shell",
     u"js",
     u"$1 $x $Foo",
     {{"n", 1, 1}, {"t", 7, 3}}},
    {"non-BMP character before a keyword", u"c", u"\U0001F600 if", {{"k", 3, 2}}},
    {"emoji sequence, then non-BMP letters in a call",
     u"c",
     u"\U0001F469\u200D\U0001F4BBif x\U0001D4B3(2)",
     {{"k", 5, 2}, {"f", 8, 3}, {"n", 12, 1}}},
    {"letter with combining mark is one character", u"c", u"e\u0301x( A\u0301", {{"f", 0, 3}}},
    {"quote with combining mark opens no string", u"c", u"\"\u0301abc\"", {{"s", 5, 1}}},

    // Python
    {"python def, docstring, comment",
     u"python",
     u"def f(x):\n    \"\"\"doc\n  'q' \"\"\"\n    return None # c",
     {{"k", 0, 3}, {"f", 4, 1}, {"s", 14, 16}, {"k", 35, 6}, {"k", 42, 4}, {"c", 47, 3}}},
    {"unclosed triple quotes run to the end", u"py", u"'''abc\ndef", {{"s", 0, 10}}},
    {"backslash has no effect in triple quotes",
     u"py",
     u"\"\"\"a\\\"\"\"\"",
     {{"s", 0, 8}, {"s", 8, 1}}},
    {"empty string is not a triple quote", u"py", u"\"\" x", {{"s", 0, 2}}},
    {"six quotes are one empty triple-quoted string", u"py", u"\"\"\"\"\"\" x", {{"s", 0, 6}}},
    {"python types, no block comments", u"py", u"Foo /* x */", {{"t", 0, 3}}},

    // Shell
    {"shell dollar variables",
     u"bash",
     u"echo $HOME ${x}_y $1 $ \"$v\" # c",
     {{"k", 0, 4},
      {"t", 5, 5},
      {"t", 11, 6},
      {"t", 18, 2},
      {"t", 21, 1},
      {"s", 23, 4},
      {"c", 28, 3}}},
    {"shell has no types", u"sh", u"Foo fi", {{"k", 4, 2}}},

    // Ruby
    {"ruby class",
     u"ruby",
     u"class Foo < Bar\n  puts \"hi\" # note\nend",
     {{"k", 0, 5},
      {"t", 6, 3},
      {"t", 12, 3},
      {"k", 18, 4},
      {"s", 23, 4},
      {"c", 28, 6},
      {"k", 35, 3}}},
    {"ruby has no triple quotes", u"rb", u"\"\"\"a\"\"\"", {{"s", 0, 2}, {"s", 2, 3}, {"s", 5, 2}}},

    // SQL
    {"sql keywords in any case, comments, strings",
     u"SQL",
     u"SELECT id, Name FROM t -- c\nWHERE x = 'a' /* b */",
     {{"k", 0, 6}, {"k", 16, 4}, {"c", 23, 4}, {"k", 28, 5}, {"s", 38, 3}, {"c", 42, 7}}},
    {"sql mixed case and calls",
     u"sql",
     u"SeLeCt count(*) FrOm `t`",
     {{"k", 0, 6}, {"f", 7, 5}, {"k", 16, 4}, {"s", 21, 3}}},
    {"sql lone dash is plain", u"sql", u"a - b --c", {{"c", 6, 3}}},
    {"sql lower-cases non-ASCII words too (Kelvin sign)",
     u"sql",
     u"\u212Aey KEY",
     {{"k", 0, 3}, {"k", 4, 3}}},

    // JSON
    {"json keys with and without blanks before the colon",
     u"json",
     u"{\"a\": 1, \"b\" :true, \"c\"\t: \"d\", 'e': null}",
     {{"t", 1, 3},
      {"n", 6, 1},
      {"t", 9, 3},
      {"k", 14, 4},
      {"t", 20, 3},
      {"s", 26, 3},
      {"k", 36, 4}}},
    {"json values before comma, bracket, brace, end",
     u"jsonc",
     u"[\"x\", \"y\"] {\"z\"} \"w\"  ",
     {{"s", 1, 3}, {"s", 6, 3}, {"s", 12, 3}, {"s", 17, 3}}},
    {"json line feed before the colon makes no key",
     u"json",
     u"\"a\"\n: 1",
     {{"s", 0, 3}, {"n", 6, 1}}},
    {"json comments, no types", u"json5", u"// c\nFoo /* d */", {{"c", 0, 4}, {"c", 9, 7}}},

    // YAML and CSS
    {"yaml words, comment, quotes",
     u"yaml",
     u"key: yes # c\nother: 'x'",
     {{"k", 5, 3}, {"c", 9, 3}, {"s", 20, 3}}},
    {"ini words are small-set keywords", u"ini", u"on=off\nx=No", {{"k", 0, 2}, {"k", 3, 3}}},
    {"css important, both comment forms",
     u"css",
     u"a { color: red !important; } /* c */ // x",
     {{"k", 16, 9}, {"c", 29, 7}, {"c", 37, 4}}},
    {"css numbers with units", u"scss", u"margin: 10px 1.5em", {{"n", 8, 4}, {"n", 13, 5}}},
};

// Compares complete lists, so a token too many fails a row just as a missing one does. Plain text
// has no token: that is how a row says that a word is neither keyword, type nor call.
TEST(Highlighter, TokensPerLanguageFamily) {
    for (const Case& c : cases) {
        // In the JSON rows the text after a string decides its class: blanks or tabs and then a
        // colon make it a key, t, while a line feed before the colon leaves it s. The highlighter
        // therefore has to look past the closing quote before it can classify the string.
        EXPECT_EQ(describe(Highlighter::tokens(c.code, c.lang)), describe(c.tokens)) << c.name;
    }
}

// Here the markup itself is compared, including how each character is escaped. The line feed after
// a comment stays outside its span, and text without a token is escaped but not wrapped.
TEST(Highlighter, HTMLSpansAndEscaping) {
    struct HTMLCase {
        const char* name;
        const char16_t* lang;
        const char16_t* code;
        const char* html;
    };
    // Quotes are escaped inside and outside spans alike, as &quot; and &#39;. Input is UTF-16 and
    // output UTF-8, so the emoji, two units in the code, appears as four bytes. With an unknown or
    // empty language the code still comes back escaped, never unescaped or missing.
    const HTMLCase htmlCases[] = {
        {"spans and escaped text", u"c", u"if (a < \"b&c\")",
         "<span class=\"k\">if</span> (a &lt; <span class=\"s\">&quot;b&amp;c&quot;</span>)"},
        {"apostrophe in a string", u"py", u"x = 'it'", "x = <span class=\"s\">&#39;it&#39;</span>"},
        {"non-ASCII text as UTF-8", u"swift", u"let \u00E9 = \"\U0001F600\"",
         "<span class=\"k\">let</span> \xC3\xA9 = <span class=\"s\">&quot;\xF0\x9F\x98\x80&quot;"
         "</span>"},
        {"no trailing text or line wrappers", u"sh", u"# a\n", "<span class=\"c\"># a</span>\n"},
        {"unknown language is escaped only", u"brainfuck", u"<b>\"x\" & 'y'</b>",
         "&lt;b&gt;&quot;x&quot; &amp; &#39;y&#39;&lt;/b&gt;"},
        {"empty language is escaped only", u"", u"if <x>", "if &lt;x&gt;"},
        {"language name in capitals", u"JSON", u"{\"k\":1}",
         "{<span class=\"t\">&quot;k&quot;</span>:<span class=\"n\">1</span>}"},
        {"empty code", u"c", u"", ""},
    };
    for (const HTMLCase& c : htmlCases) {
        EXPECT_EQ(Highlighter::html(c.code, c.lang), c.html) << c.name;
    }
}

// The first three calls use code that has a keyword and a number under the C rules, so an empty
// result can only come from the language name. Names match in any letter case but are not trimmed:
// "c " with a trailing blank is unknown. The last call turns this round, with a known language and
// no code.
TEST(Highlighter, NoLanguageGivesNoTokens) {
    EXPECT_TRUE(Highlighter::tokens(u"if (x) return 1;", u"").empty());
    EXPECT_TRUE(Highlighter::tokens(u"if (x) return 1;", u"pascal").empty());
    EXPECT_TRUE(Highlighter::tokens(u"if (x) return 1;", u"c ").empty());
    EXPECT_TRUE(Highlighter::tokens(u"", u"c").empty());
}

TEST(Highlighter, EveryListedLanguageNameHasRules) {
    const char16_t* names[] = {
        u"swift",    u"js",     u"javascript", u"jsx",    u"ts",   u"typescript",  u"tsx",
        u"java",     u"kotlin", u"kt",         u"c",      u"h",    u"cpp",         u"c++",
        u"cc",       u"hpp",    u"cs",         u"csharp", u"go",   u"golang",      u"rust",
        u"rs",       u"php",    u"dart",       u"scala",  u"objc", u"objective-c", u"zig",
        u"solidity", u"py",     u"python",     u"sh",     u"bash", u"zsh",         u"shell",
        u"console",  u"fish",   u"rb",         u"ruby",   u"sql",  u"json",        u"jsonc",
        u"json5",    u"yaml",   u"yml",        u"toml",   u"ini",  u"css",         u"scss",
    };
    // Nothing follows the closing quote, so the JSON names also give s here and not the t of a
    // key. An unknown name would give an empty list and fail. The names are char16_t text, which
    // an output stream does not print as such, hence the conversion for the message.
    for (const char16_t* name : names) {
        // Every family has double-quoted strings.
        EXPECT_EQ(describe(Highlighter::tokens(u"\"x\"", name)), "s 0 3")
            << tolva::unicode::toUTF8(name);
    }
}

// The sizes are exact, so adding or removing a keyword in a set means changing its number here as
// well. This catches a word lost by accident that no snippet above happens to use.
TEST(Highlighter, KeywordSets) {
    EXPECT_EQ(Highlighter::cLike().size(), 104u);
    EXPECT_EQ(Highlighter::python().size(), 38u);
    EXPECT_EQ(Highlighter::shell().size(), 30u);
    EXPECT_EQ(Highlighter::ruby().size(), 35u);
    EXPECT_EQ(Highlighter::sql().size(), 54u);
    EXPECT_TRUE(Highlighter::cLike().contains("Self"));
    EXPECT_TRUE(Highlighter::ruby().contains("attr_accessor"));
    EXPECT_FALSE(Highlighter::python().contains("none"));
    EXPECT_FALSE(Highlighter::sql().contains(""));
}

// The spans of html are exactly the ranges of tokens, and the text between them is the code.
TEST(Highlighter, HTMLAndTokensAgree) {
    // The pairs own their strings, since some inputs are put together at run time and have no
    // literal to point to. Language comes first in the pair, whereas tokens and html take the code
    // first.
    std::vector<std::pair<std::u16string, std::u16string>> inputs;
    for (const Case& c : cases) inputs.emplace_back(c.lang, c.code);
    // Puts all five characters that need escaping next to combining marks, emoji and CR LF, where
    // a mix-up of bytes, units and characters would shift the spans.
    inputs.emplace_back(u"c", u"a\u0300\U0001F600<>&\"'\r\n/*\U0001F600*/ \"\\\U0001F600\"");
    // The key spans a quote, two units of emoji and a quote, so it is 4 units long at 1. The value
    // starts at 8 and has 3 units, although its < takes four bytes as an entity in the HTML.
    inputs.emplace_back(u"json", u"{\"\U0001F600\" :\t\"<\"}");
    // Three single quotes inside a string opened by three double quotes do not close it. The
    // string runs for 13 units and the comment starts right after it.
    inputs.emplace_back(u"python", u"\"\"\"\U0001F600\r\n'''\"\"\"#&");
    inputs.emplace_back(u"bash", u"$\U0001F600 ${\u00E9} $");
    // Unpaired surrogates, a high one before the word and a low one after it, have no valid UTF-8
    // form. Whatever html writes for each must equal what toUTF8 writes and must count as one unit
    // when read back, or the later locations would no longer agree.
    inputs.emplace_back(u"c", std::u16string(1, u'\xD800') + u"if" + std::u16string(1, u'\xDC00'));
    for (const auto& [lang, code] : inputs) {
        const auto read = tolva::testing::readHighlightedHTML(Highlighter::html(code, lang));
        // The reader gives no value for stray markup, unknown entities or nested or unclosed
        // spans. ASSERT leaves the test at that point, before the optional is dereferenced below.
        ASSERT_TRUE(read.has_value()) << tolva::unicode::toUTF8(code);
        std::vector<tolva::testing::HighlightedSpan> expected;
        for (const Highlighter::Token& t : Highlighter::tokens(code, lang)) {
            expected.push_back(
                {std::string(tolva::className(t.cls)), t.range.location, t.range.length});
        }
        // The reader works out locations from the UTF-8 text alone, counting two units for a
        // four-byte character and one for any other, so this is an independent check of the ranges
        // and not a copy of them.
        EXPECT_EQ(read->spans, expected) << tolva::unicode::toUTF8(code);
        // Equal text shows that html neither drops, adds nor doubly escapes a character, inside
        // spans or between them.
        EXPECT_EQ(read->text, tolva::unicode::toUTF8(code));
    }
}

}  // namespace
