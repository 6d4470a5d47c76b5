/*
 * Checks the LaTeX to MathML conversion by comparing exact output. Tables of input and expected
 * text go through expectBodies(), which uses body() to strip the surrounding math element so that
 * a case states just its own markup. Other tests measure the limits on length, depth, rows and
 * cells by counting tags with count() in input built by repeat(). The last part parses generated
 * formulas with libxml2 to show that even malformed input gives well-formed XML.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pthread.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Shared/LaTeX.hpp"
#include "Shared/LaTeXParser.hpp"
#include "Shared/LaTeXSymbols.hpp"

using tolva::LaTeX;
using tolva::LaTeXParser;
using tolva::LaTeXSymbols;

namespace {

// Any change to the math element, such as another attribute, has to be made here and in kBlock;
// otherwise body() reports every formula as unwrapped.
const std::string kInline =
    "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"inline\"><mrow>";
const std::string kBlock =
    "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><mrow>";
const std::string kEnd = "</mrow></math>";

// The body of an inline formula's `math` element, or the whole element when it has another form.
std::string body(const std::string& tex) {
    const std::string math = LaTeX::mathML(tex, false);
    // The length test comes before the suffix comparison and keeps prefix and suffix from
    // overlapping. Without it, a short result could make the unsigned subtractions wrap around.
    if (math.rfind(kInline, 0) != 0 || math.size() < kInline.size() + kEnd.size() ||
        math.compare(math.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
        // The marker cannot equal an expected body, so a case with a wrong wrapper fails and shows
        // the full output in the message.
        return "unwrapped: " + math;
    }
    return math.substr(kInline.size(), math.size() - kInline.size() - kEnd.size());
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search moves on by one character, so overlapping matches count: "aa" occurs twice in
    // "aaa". The tags counted here cannot overlap.
    for (std::size_t i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) ++n;
    return n;
}

std::string repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// The input is a C string, so a formula holding a NUL byte cannot be written as a case; the
// well-formedness test uses std::string for that.
struct Case {
    const char* name;
    const char* tex;
    const char* expected;
};

void expectBodies(const Case* begin, const Case* end) {
    // EXPECT_EQ lets the loop go on after a failure, so one run reports every failing row, each by
    // its name.
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(body(c->tex), c->expected) << c->name;
}

}  // namespace

TEST(LaTeX, Tokenize) {
    struct TokenCase {
        const char* name;
        const char* tex;
        std::vector<std::string> expected;
    };
    // A backslash takes the whole run of letters after it, or a single character if that is not a
    // letter: "\\frac12" gives the command and then two separate digits. White space is kept as a
    // token of one space, even after a command, so it is left to the parser to skip it. A final
    // backslash with nothing after it gives no token.
    const TokenCase cases[] = {
        {"command and letters", "\\alpha x", {"\\alpha", " ", "x"}},
        {"command ends at a non-letter", "\\frac12", {"\\frac", "1", "2"}},
        {"Unicode letters in a command", "\\\xC3\xA9t\xC3\xA9!", {"\\\xC3\xA9t\xC3\xA9", "!"}},
        {"control symbols", "\\{\\,\\\\\\ ", {"\\{", "\\,", "\\\\", "\\ "}},
        {"white space runs become one space", "a \t\n b  ", {"a", " ", "b", " "}},
        {"leading space", "  x", {" ", "x"}},
        {"trailing backslash dropped", "x\\", {"x"}},
        {"lone backslash", "\\", {}},
        {"combining mark stays with its letter", "e\xCC\x81+", {"e\xCC\x81", "+"}},
        {"CR LF is one space", "a\r\nb", {"a", " ", "b"}},
        {"empty", "", {}},
    };
    for (const TokenCase& c : cases) EXPECT_EQ(LaTeXParser::tokenize(c.tex), c.expected) << c.name;
}

TEST(LaTeX, WrapsTheBodyInAMathElement) {
    EXPECT_EQ(LaTeX::mathML("x", false), kInline + "<mi>x</mi>" + kEnd);
    EXPECT_EQ(LaTeX::mathML("x", true), kBlock + "<mi>x</mi>" + kEnd);
    // Empty and blank formulas still give a complete element, so a caller gets valid markup
    // without testing for them first.
    EXPECT_EQ(LaTeX::mathML("", true), kBlock + kEnd);
    EXPECT_EQ(LaTeX::mathML("   ", false), kInline + kEnd);
}

TEST(LaTeX, ScriptsAndPrimes) {
    // A script without braces takes a single digit, and the rest is read as a new number: in
    // "x^23.5" the 2 goes up and 3.5 remains. A base keeps all its digits, as in "10^23". In the
    // output the subscript comes before the superscript whichever was written first. An absent
    // script or base becomes an empty mrow, because msup and its relatives need a fixed number of
    // children. Primes join the superscript in a row.
    const Case cases[] = {
        {"caret takes one digit of a number", "x^12",
         "<msup><mi>x</mi><mn>1</mn></msup><mn>2</mn>"},
        {"rest of a decimal number stays one", "x^23.5",
         "<msup><mi>x</mi><mn>2</mn></msup><mn>3.5</mn>"},
        {"rest beginning with the point", "x^2.5", "<msup><mi>x</mi><mn>2</mn></msup><mn>.5</mn>"},
        {"underscore takes one digit", "a_12", "<msub><mi>a</mi><mn>1</mn></msub><mn>2</mn>"},
        {"number as base keeps its digits", "10^23",
         "<msup><mn>10</mn><mn>2</mn></msup><mn>3</mn>"},
        {"braced digits stay one number", "x^{12}",
         "<msup><mi>x</mi><mrow><mn>12</mn></mrow></msup>"},
        {"braced superscript", "x^{2}", "<msup><mi>x</mi><mrow><mn>2</mn></mrow></msup>"},
        {"sub and sup", "a_i^2", "<msubsup><mi>a</mi><mi>i</mi><mn>2</mn></msubsup>"},
        {"sup then sub", "a^2_i", "<msubsup><mi>a</mi><mi>i</mi><mn>2</mn></msubsup>"},
        {"second caret replaces the first", "x^2^3", "<msup><mi>x</mi><mn>3</mn></msup>"},
        {"spaces before scripts", "x ^ 2", "<msup><mi>x</mi><mn>2</mn></msup>"},
        {"missing script", "x^", "<msup><mi>x</mi><mrow></mrow></msup>"},
        {"sum with limits", "\\sum_{i=1}^n",
         "<munderover><mo>\u2211</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi>"
         "</munderover>"},
        {"integral beside", "\\int_0^1", "<msubsup><mo>\u222B</mo><mn>0</mn><mn>1</mn></msubsup>"},
        {"product, sub only", "\\prod_k", "<munder><mo>\u220F</mo><mi>k</mi></munder>"},
        {"limit below", "\\lim_{x\\to0}",
         "<munder><mi mathvariant=\"normal\">lim</mi><mrow><mi>x</mi><mo>\u2192</mo><mn>0</mn>"
         "</mrow></munder>"},
        {"max above", "\\max^a", "<mover><mi mathvariant=\"normal\">max</mi><mi>a</mi></mover>"},
        {"two primes", "f''", "<msup><mi>f</mi><mrow><mo>\u2032\u2032</mo></mrow></msup>"},
        {"prime and superscript", "f'^2",
         "<msup><mi>f</mi><mrow><mo>\u2032</mo><mn>2</mn></mrow></msup>"},
        {"prime with subscript", "y_1'",
         "<msubsup><mi>y</mi><mn>1</mn><mrow><mo>\u2032</mo></mrow></msubsup>"},
        {"scripts on an empty group", "{}^a", "<msup><mrow></mrow><mi>a</mi></msup>"},
        {"script on a stray ampersand", "&^a", "<msup><mrow></mrow><mi>a</mi></msup>"},
    };
    expectBodies(std::begin(cases), std::end(cases));
}

TEST(LaTeX, CommandsAndAtoms) {
    // Braceless arguments follow the rule for scripts, one digit each, so "\\frac123" is 1 over 2
    // followed by 3. U+2061 is the invisible function application sign; it follows \\sin but not
    // \\det, which takes limits. Where a function fills a single slot, name and sign share an
    // mrow, or mfrac would have three children. Text and alphabet commands take their argument as
    // raw text, so "<" in it has to be escaped. Row and cell separators outside an environment
    // disappear.
    const Case cases[] = {
        {"fraction of two digits", "\\frac12", "<mfrac><mn>1</mn><mn>2</mn></mfrac>"},
        {"fraction of digits, rest after it", "\\frac123",
         "<mfrac><mn>1</mn><mn>2</mn></mfrac><mn>3</mn>"},
        {"braced numerator keeps its digits", "\\frac{12}3",
         "<mfrac><mrow><mn>12</mn></mrow><mn>3</mn></mfrac>"},
        {"point as a braceless denominator", "\\frac1.5",
         "<mfrac><mn>1</mn><mn>.</mn></mfrac><mn>5</mn>"},
        {"binomial of digits", "\\binom52",
         "<mrow><mo>(</mo><mfrac "
         "linethickness=\"0\"><mn>5</mn><mn>2</mn></mfrac><mo>)</mo></mrow>"},
        {"square root of one digit", "\\sqrt23", "<msqrt><mn>2</mn></msqrt><mn>3</mn>"},
        {"n-th root of one digit, index whole", "\\sqrt[13]27",
         "<mroot><mn>2</mn><mrow><mn>13</mn></mrow></mroot><mn>7</mn>"},
        {"accent on one digit", "\\hat12",
         "<mover accent=\"true\"><mn>1</mn><mo>^</mo></mover><mn>2</mn>"},
        {"fraction", "\\dfrac{a}{b}",
         "<mfrac><mrow><mi>a</mi></mrow><mrow><mi>b</mi></mrow></mfrac>"},
        {"fraction of braceless atoms", "\\tfrac a b", "<mfrac><mi>a</mi><mi>b</mi></mfrac>"},
        {"binomial", "\\binom nk",
         "<mrow><mo>(</mo><mfrac "
         "linethickness=\"0\"><mi>n</mi><mi>k</mi></mfrac><mo>)</mo></mrow>"},
        {"square root", "\\sqrt{x}", "<msqrt><mrow><mi>x</mi></mrow></msqrt>"},
        {"n-th root", "\\sqrt[3]{x}",
         "<mroot><mrow><mi>x</mi></mrow><mrow><mn>3</mn></mrow></mroot>"},
        {"root index without ]", "\\sqrt[n x",
         "<mroot><mrow></mrow><mrow><mi>n</mi><mi>x</mi></mrow></mroot>"},
        {"function applies", "\\sin x",
         "<mi mathvariant=\"normal\">sin</mi><mo>\u2061</mo><mi>x</mi>"},
        {"script on a function goes on its name", "\\sin^2 x",
         "<msup><mi mathvariant=\"normal\">sin</mi><mn>2</mn></msup><mo>\u2061</mo><mi>x</mi>"},
        {"function as a braceless argument fills one slot", "\\frac\\sin x",
         "<mfrac><mrow><mi mathvariant=\"normal\">sin</mi><mo>\u2061</mo></mrow><mi>x</mi>"
         "</mfrac>"},
        {"function as a braceless script", "x^\\log",
         "<msup><mi>x</mi><mrow><mi mathvariant=\"normal\">log</mi><mo>\u2061</mo></mrow>"
         "</msup>"},
        {"function with limits has no application", "\\det A",
         "<mi mathvariant=\"normal\">det</mi><mi>A</mi>"},
        {"unknown command upright", "\\foo", "<mi mathvariant=\"normal\">foo</mi>"},
        {"unknown control symbol", "\\@", "<mi mathvariant=\"normal\">@</mi>"},
        {"blackboard R", "\\mathbb{R}", "<mi>\u211D</mi>"},
        {"blackboard braceless", "\\mathbb Z", "<mi>\u2124</mi>"},
        {"blackboard outside the table", "\\mathbb{Y}", "<mi mathvariant=\"double-struck\">Y</mi>"},
        {"blackboard two letters", "\\mathbb{RR}", "<mi mathvariant=\"double-struck\">RR</mi>"},
        {"bold", "\\mathbf{v}", "<mi mathvariant=\"bold\">v</mi>"},
        {"operator name", "\\operatorname{rank}", "<mi mathvariant=\"normal\">rank</mi>"},
        {"variant raw text escaped", "\\mathrm{a<b}", "<mi mathvariant=\"normal\">a&lt;b</mi>"},
        {"text escapes", "\\text{a<b & \"c\"}", "<mtext>a&lt;b &amp; &quot;c&quot;</mtext>"},
        {"text keeps nested braces and names", "\\text{a {b} \\{c\\} \\alpha\\ d}",
         "<mtext>a {b} {c} alpha d</mtext>"},
        {"text without closing brace", "\\mbox{ab", "<mtext>ab</mtext>"},
        {"less-than outside text", "a<b", "<mi>a</mi><mo>&lt;</mo><mi>b</mi>"},
        {"minus", "a-b", "<mi>a</mi><mo>\u2212</mo><mi>b</mi>"},
        {"asterisk", "a*b", "<mi>a</mi><mo>\u2217</mo><mi>b</mi>"},
        {"decimal number", "3.14", "<mn>3.14</mn>"},
        {"trailing point", "3.", "<mn>3</mn><mo>.</mo>"},
        {"point then letter", "2.x", "<mn>2</mn><mo>.</mo><mi>x</mi>"},
        {"space ends a number", "1 2", "<mn>1</mn><mn>2</mn>"},
        {"greek", "\\alpha\\Omega\\varnothing", "<mi>\u03B1</mi><mi>\u03A9</mi><mi>\u2205</mi>"},
        {"operators", "a\\leq b\\neq c",
         "<mi>a</mi><mo>\u2264</mo><mi>b</mi><mo>\u2260</mo><mi>c</mi>"},
        {"escaped ampersand", "\\&", "<mo>&amp;</mo>"},
        {"escaped braces", "\\{x\\}", "<mo>{</mo><mi>x</mi><mo>}</mo>"},
        {"spaces", "a\\,b\\quad c\\!",
         "<mi>a</mi><mspace width=\"0.17em\"></mspace><mi>b</mi><mspace width=\"1em\"></mspace>"
         "<mi>c</mi><mspace width=\"-0.17em\"></mspace>"},
        {"backslash space", "a\\ b", "<mi>a</mi><mspace width=\"0.28em\"></mspace><mi>b</mi>"},
        {"accent", "\\hat{x}", "<mover accent=\"true\"><mrow><mi>x</mi></mrow><mo>^</mo></mover>"},
        {"vector braceless", "\\vec v", "<mover accent=\"true\"><mi>v</mi><mo>\u2192</mo></mover>"},
        {"underline", "\\underline{x}", "<munder><mrow><mi>x</mi></mrow><mo>_</mo></munder>"},
        {"stray closing brace and brackets", "}[]", "<mo>}</mo><mo>[</mo><mo>]</mo>"},
        {"stray caret", "^x", "<mo>^</mo><mi>x</mi>"},
        {"row and cell ends outside environments", "a&\\\\\\end b\\right)",
         "<mi>a</mi><mi>b</mi><mo>)</mo>"},
        {"end with a name outside environments", "\\end{x}", "<mrow><mi>x</mi></mrow>"},
        {"group", "{ab}", "<mrow><mi>a</mi><mi>b</mi></mrow>"},
        {"unclosed group", "{a", "<mrow><mi>a</mi></mrow>"},
        {"missing fraction arguments", "\\frac", "<mfrac><mrow></mrow><mrow></mrow></mfrac>"},
        {"argument that gives nothing", "\\frac&b", "<mfrac><mrow></mrow><mi>b</mi></mfrac>"},
    };
    expectBodies(std::begin(cases), std::end(cases));
}

TEST(LaTeX, Fences) {
    // Each \\left opens an mrow that is closed at its \\right or, without one, at the end of the
    // input. A dot or an unknown command as a fence gives no mo element, yet the row around the
    // content remains. The fence text is escaped like other text, as "&" and "<" show.
    const Case cases[] = {
        {"left without right", "\\left( x", "<mrow><mo fence=\"true\">(</mo><mi>x</mi></mrow>"},
        {"right with a dot", "\\left( x \\right.",
         "<mrow><mo fence=\"true\">(</mo><mi>x</mi></mrow>"},
        {"both fences", "\\left[x\\right]",
         "<mrow><mo fence=\"true\">[</mo><mi>x</mi><mo fence=\"true\">]</mo></mrow>"},
        {"table fences", "\\left\\langle x\\right\\|",
         "<mrow><mo fence=\"true\">\u27E8</mo><mi>x</mi><mo fence=\"true\">\u2016</mo></mrow>"},
        {"dot opens nothing", "\\left. x\\right|",
         "<mrow><mi>x</mi><mo fence=\"true\">|</mo></mrow>"},
        {"unknown command fence", "\\left\\foo x\\right)",
         "<mrow><mi>x</mi><mo fence=\"true\">)</mo></mrow>"},
        {"fence characters escaped", "\\left\\& x\\right<",
         "<mrow><mo fence=\"true\">&amp;</mo><mi>x</mi><mo fence=\"true\">&lt;</mo></mrow>"},
        {"nested", "\\left(\\left[a\\right]\\right)",
         "<mrow><mo fence=\"true\">(</mo><mrow><mo fence=\"true\">[</mo><mi>a</mi>"
         "<mo fence=\"true\">]</mo></mrow><mo fence=\"true\">)</mo></mrow>"},
        {"left at the end", "\\left", "<mrow></mrow>"},
    };
    expectBodies(std::begin(cases), std::end(cases));
}

TEST(LaTeX, Environments) {
    const std::string table =
        "<mtable columnalign=\"center\" columnspacing=\"1em\" rowspacing=\"0.4em\">";
    // A row end just before \\end adds no row, while empty rows between row ends are kept. array
    // and alignedat carry an extra argument that must be consumed, or "cc" and "2" would turn up
    // in the first cell. The name after \\end is read but not compared, so \\end{bar} closes foo.
    // An unknown environment becomes a centred table without fences, and one that is not closed
    // runs to the end of the input.
    const Case cases[] = {
        {"pmatrix two by two, final row end adds no row",
         "\\begin{pmatrix}a&b\\\\c&d\\\\\\end{pmatrix}",
         "<mrow><mo>(</mo><mtable columnalign=\"center\" columnspacing=\"1em\" "
         "rowspacing=\"0.4em\">"
         "<mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr>"
         "<mtr><mtd><mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable><mo>)</mo></mrow>"},
        {"alignedat drops its count", "\\begin{alignedat}{2}x&=1\\\\y&=2\\end{alignedat}",
         "<mtable columnalign=\"right left\" columnspacing=\"1em\" rowspacing=\"0.4em\">"
         "<mtr><mtd><mi>x</mi></mtd><mtd><mo>=</mo><mn>1</mn></mtd></mtr>"
         "<mtr><mtd><mi>y</mi></mtd><mtd><mo>=</mo><mn>2</mn></mtd></mtr></mtable>"},
        {"cases", "\\begin{cases}1&x>0\\end{cases}",
         "<mrow><mo>{</mo><mtable columnalign=\"left left\" columnspacing=\"1em\" "
         "rowspacing=\"0.4em\"><mtr><mtd><mn>1</mn></mtd><mtd><mi>x</mi><mo>&gt;</mo><mn>0</mn>"
         "</mtd></mtr></mtable></mrow>"},
        {"array drops its column layout", "\\begin{array}{cc}a\\end{array}",
         "<mtable columnalign=\"center\" columnspacing=\"1em\" rowspacing=\"0.4em\">"
         "<mtr><mtd><mi>a</mi></mtd></mtr></mtable>"},
        {"vmatrix", "\\begin{vmatrix}a\\end{vmatrix}",
         "<mrow><mo>|</mo><mtable columnalign=\"center\" columnspacing=\"1em\" "
         "rowspacing=\"0.4em\">"
         "<mtr><mtd><mi>a</mi></mtd></mtr></mtable><mo>|</mo></mrow>"},
        {"Vmatrix", "\\begin{Vmatrix}a\\end{Vmatrix}",
         "<mrow><mo>\u2016</mo><mtable columnalign=\"center\" columnspacing=\"1em\" "
         "rowspacing=\"0.4em\"><mtr><mtd><mi>a</mi></mtd></mtr></mtable><mo>\u2016</mo></mrow>"},
        {"Bmatrix", "\\begin{Bmatrix}a\\end{Bmatrix}",
         "<mrow><mo>{</mo><mtable columnalign=\"center\" columnspacing=\"1em\" "
         "rowspacing=\"0.4em\">"
         "<mtr><mtd><mi>a</mi></mtd></mtr></mtable><mo>}</mo></mrow>"},
        {"aligned", "\\begin{aligned}a\\end{aligned}",
         "<mtable columnalign=\"right left\" columnspacing=\"1em\" rowspacing=\"0.4em\">"
         "<mtr><mtd><mi>a</mi></mtd></mtr></mtable>"},
        {"empty rows between row ends are kept", "\\begin{matrix}\\\\\\\\a\\end{matrix}",
         "<mtable columnalign=\"center\" columnspacing=\"1em\" rowspacing=\"0.4em\">"
         "<mtr><mtd></mtd></mtr><mtr><mtd></mtd></mtr><mtr><mtd><mi>a</mi></mtd></mtr></mtable>"},
        {"missing end runs to the end", "\\begin{bmatrix}a&b",
         "<mrow><mo>[</mo><mtable columnalign=\"center\" columnspacing=\"1em\" "
         "rowspacing=\"0.4em\">"
         "<mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr></mtable><mo>]</mo></mrow>"},
        {"unknown name, end name not compared", "\\begin{foo}a\\end{bar}b",
         "<mtable columnalign=\"center\" columnspacing=\"1em\" rowspacing=\"0.4em\">"
         "<mtr><mtd><mi>a</mi></mtd></mtr></mtable><mi>b</mi>"},
        {"empty environment", "\\begin{matrix}\\end{matrix}",
         "<mtable columnalign=\"center\" columnspacing=\"1em\" rowspacing=\"0.4em\"></mtable>"},
    };
    expectBodies(std::begin(cases), std::end(cases));
}

TEST(LaTeX, RowAndCellCaps) {
    // 70 rows of one cell each are written and 60 are kept, so both counts are 60.
    const std::string rows = body("\\begin{matrix}" + repeat("a\\\\", 70) + "\\end{matrix}");
    EXPECT_EQ(count(rows, "<mtr>"), 60u);
    EXPECT_EQ(count(rows, "<mtd>"), 60u);

    // 34 times "a&" and a last "a" make 35 cells in one row, of which 30 are kept. The 19
    // characters compared at the end are the 9 of the closing table tag and the 10 of the x
    // element.
    const std::string cells = body("\\begin{matrix}" + repeat("a&", 34) + "a\\end{matrix}x");
    EXPECT_EQ(count(cells, "<mtr>"), 1u);
    EXPECT_EQ(count(cells, "<mtd>"), 30u);
    // The dropped cells were parsed: what follows the environment is still there.
    EXPECT_EQ(cells.substr(cells.size() - 19), "</mtable><mi>x</mi>");
}

TEST(LaTeX, FortyNestedBracesDropTheRest) {
    // Thirty-nine groups: the atom inside starts at depth 39 and is kept.
    EXPECT_EQ(body(repeat("{", 39) + "x" + repeat("}", 39) + "y"),
              repeat("<mrow>", 39) + "<mi>x</mi>" + repeat("</mrow>", 39) + "<mi>y</mi>");
    // Forty: everything from the first atom at depth 40 on is missing, all groups closed.
    EXPECT_EQ(body(repeat("{", 40) + "x" + repeat("}", 40) + "y"),
              repeat("<mrow>", 40) + repeat("</mrow>", 40));
    // 5000 open braces give the same output as 40, so neither the output nor the recursion grows
    // with the nesting of the input.
    EXPECT_EQ(body(repeat("{", 5000)), repeat("<mrow>", 40) + repeat("</mrow>", 40));
    // Fence bodies and environments count too.
    const std::string fences = body(repeat("\\left(", 45) + "x");
    // 45 fences are opened but 40 rows appear. The x lies beyond the limit and is dropped, which
    // the search for an identifier confirms.
    EXPECT_EQ(count(fences, "<mrow>"), 40u);
    EXPECT_EQ(fences.find("<mi>"), std::string::npos);
}

TEST(LaTeX, BracelessChainsAreBounded) {
    // Forty braceless arguments may stand inside one another; the forty-first atom and the
    // rest of the formula are dropped, as past forty nested groups.
    const std::string hats = body(repeat("\\hat ", 40) + "x y");
    // The innermost accent still needs a base, so an empty mrow stands where the x was cut. The y
    // after the chain is gone as well: reaching the limit ends the reading of the formula, not
    // just of one argument.
    EXPECT_EQ(hats, repeat("<mover accent=\"true\">", 40) + "<mrow></mrow>" +
                        repeat("<mo>^</mo></mover>", 40));
    // With one accent fewer the x stands at depth 39 and survives, which fixes the limit from the
    // other side.
    const std::string fewer = body(repeat("\\hat ", 39) + "x");
    EXPECT_EQ(count(fewer, "<mover"), 39u);
    EXPECT_NE(fewer.find("<mi>x</mi>"), std::string::npos);

    // An open root index and a fraction's arguments use the same limit as the accents, so 1000 of
    // them give 40 elements.
    EXPECT_EQ(count(body(repeat("\\sqrt[", 1000)), "<mroot>"), 40u);
    EXPECT_EQ(count(body(repeat("\\frac", 1000)), "<mfrac>"), 40u);
    const std::string mixed = body(repeat("\\frac\\underline", 500));
    // The two kinds are added together because they share one depth: separate counters would let
    // alternating commands nest twice as deep.
    EXPECT_EQ(count(mixed, "<mfrac>") + count(mixed, "<munder>"), 40u);
}

TEST(LaTeX, DeepInputFitsASmallStack) {
    // Worker threads may have small stacks: the worst chains must not need much of one.
    const std::vector<std::string> inputs = {
        repeat("\\hat ", 1000) + "x",
        repeat("\\sqrt[", 1000),
        repeat("{\\sqrt[\\hat", 300),
        repeat("\\left(\\frac\\begin{matrix}\\underline", 200),
    };
    // A pthread start routine takes one pointer and has to be a plain function, so the lambda
    // captures nothing and input and output travel in this struct.
    struct Job {
        const std::vector<std::string>* inputs;
        std::vector<std::string> outputs;
    } job{&inputs, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // One mebibyte is set before the thread is created, since attributes have no effect
    // afterwards. Running out of stack would crash the test program instead of reporting a failed
    // check.
    pthread_attr_setstacksize(&attributes, 1024 * 1024);
    pthread_t thread;
    // A fatal assertion, because joining a thread that was not created would use an uninitialised
    // handle.
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* data) -> void* {
                      auto* j = static_cast<Job*>(data);
                      for (const std::string& tex : *j->inputs) {
                          j->outputs.push_back(LaTeX::mathML(tex, true));
                      }
                      return nullptr;
                  },
                  &job),
              0);
    // The join has to come before outputs is read: until then the thread may still be writing to
    // it, and job lives in this function's frame.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(job.outputs.size(), inputs.size());
    // The closing math tag has seven characters. Finding it at the end shows that each formula was
    // converted completely; the content is left to other tests.
    for (const std::string& out : job.outputs) EXPECT_EQ(out.substr(out.size() - 7), "</math>");
}

TEST(LaTeX, ReadsAtMostFourThousandCharacters) {
    // The b is character 4000 and the last one read; the c is character 4001 and dropped.
    const std::string tex = repeat("a", 3999) + "bc";
    const std::string out = body(tex);
    EXPECT_EQ(count(out, "<mi>a</mi>"), 3999u);
    EXPECT_NE(out.find("<mi>b</mi>"), std::string::npos);
    EXPECT_EQ(out.find("<mi>c</mi>"), std::string::npos);
    // Characters, not code points or bytes: a letter with a combining mark is one.
    const std::string marked = body(repeat("e\xCC\x81", 4000) + "z");
    // These 4000 letters with their marks take 12,000 bytes, and all are kept while the z after
    // them is not.
    EXPECT_EQ(count(marked, "<mi>e\xCC\x81</mi>"), 4000u);
    EXPECT_EQ(marked.find("z"), std::string::npos);
}

namespace {

// Whether the text is a well-formed XML document whose root is `math` in the MathML namespace.
::testing::AssertionResult isMathMLDocument(const std::string& xml) {
    // The document is freed on every return path through xmlFreeDoc. XML_PARSE_NONET keeps the
    // parser off the network, the next two flags keep it from printing its own messages, and
    // XML_PARSE_HUGE lifts libxml2's built-in size and depth limits, so a rejection comes from the
    // markup itself.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "formula.xml", "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE),
        xmlFreeDoc);
    if (!doc) return ::testing::AssertionFailure() << "not well-formed: " << xml;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // The order of the conditions matters: root and its namespace are tested for null before their
    // fields are read. The comparison uses the namespace URI, not the way it was declared.
    if (root == nullptr || std::string(reinterpret_cast<const char*>(root->name)) != "math" ||
        root->ns == nullptr ||
        std::string(reinterpret_cast<const char*>(root->ns->href)) !=
            "http://www.w3.org/1998/Math/MathML") {
        return ::testing::AssertionFailure() << "root is not MathML math: " << xml;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(LaTeX, EveryOutputIsWellFormedMathML) {
    // Formulas are drawn from these pieces. Both braces are listed twice, so they are picked twice
    // as often as the others and more groups open and close. Beside LaTeX there is text that means
    // something in XML, broken UTF-8 and control characters, which the converter must not pass
    // through as they are.
    const std::vector<std::string> pieces = {
        "{",
        "}",
        "{",
        "}",
        "&",
        "<",
        ">",
        "\"",
        "'",
        "\\end",
        "\\end{pmatrix}",
        "\\begin{",
        "\\begin{pmatrix}",
        "\\begin{cases}",
        "\\begin{array}",
        "\\\\",
        "\\left",
        "\\left(",
        "\\left\\&",
        "\\left<",
        "\\right",
        "\\right.",
        "\\right\\}",
        "\\frac",
        "\\sqrt",
        "\\sqrt[",
        "]",
        "[",
        "^",
        "_",
        "\\text{",
        "\\text",
        "\\mathbb{",
        "\\mathbb",
        "\\hat",
        "\\binom",
        "\\underline",
        "\\sin",
        "\\lim",
        "\\sum",
        "\\foo",
        "\\&",
        "\\<",
        "\\",
        " ",
        "x",
        "12",
        ".",
        "-",
        "*",
        "\\alpha",
        "\\,",
        "\\ ",
        "&amp;",
        "&#",
        "]]>",
        "<!--",
        "\xC3\xA9",
        "e\xCC\x81",
        "\xF0\x9F\x98\x80",
        "\xFF",
        "\xC3",
        "\xED\xA0\x80",
        "\x01",
        "\x0B",
        "\\\x0C",
        "\x1F",
        "\xEF\xBF\xBE",
        "\xEF\xBF\xBF",
        "\\\xEF\xBF\xBE",
        "\xE2\x80\xA8",
        "\r\n",
        "\t",
        std::string(1, '\0'),
    };
    // The seed is fixed and the C++ standard defines the numbers mt19937 produces. Using the
    // remainder instead of a distribution class, whose results may differ between libraries, keeps
    // the formulas the same everywhere. Adding a piece or changing the order changes all of them.
    std::mt19937 random(20261218);
    std::vector<std::string> formulas;
    for (int i = 0; i < 300; ++i) {
        // 250 short formulas of 0 to 39 pieces try many combinations, including the empty one. The
        // other 50 are long enough to meet the reading limit, which may then cut a formula in the
        // middle of a command.
        const int length = i < 250 ? static_cast<int>(random() % 40) : 4000;
        std::string tex;
        for (int k = 0; k < length; ++k) tex += pieces[random() % pieces.size()];
        formulas.push_back(tex);
    }
    // Each piece is also tried by itself and in the places that treat input specially: raw text,
    // an alphabet argument, both fences and straight after a backslash. Random drawing might miss
    // some of these.
    for (const std::string& piece : pieces) {
        formulas.push_back(piece);
        formulas.push_back("\\text{" + piece + "}");
        formulas.push_back("\\mathbb{" + piece + "}");
        formulas.push_back("\\left" + piece + "x\\right" + piece);
        formulas.push_back("\\" + piece);
    }
    // These repeat one construct up to thousands of times, so that the limits on depth and length
    // cut in and the elements still open have to be closed properly.
    formulas.push_back(repeat("{", 4000));
    formulas.push_back(repeat("}", 4000));
    formulas.push_back(repeat("\\end", 1000));
    formulas.push_back(repeat("\\begin{matrix}", 300));
    formulas.push_back(repeat("\\left(", 1000));
    formulas.push_back(repeat("\\hat ", 1000));
    formulas.push_back(repeat("\\sqrt[", 700));
    formulas.push_back(repeat("&<", 2000));
    formulas.push_back(repeat("{\\left(\\begin{cases}\\frac", 200));
    formulas.push_back(repeat("a&", 100) + repeat("\\\\", 100));
    for (const std::string& tex : formulas) {
        // Both display modes are checked, and the result carries the offending markup in its
        // message, so a failure can be understood without printing the formula.
        EXPECT_TRUE(isMathMLDocument(LaTeX::mathML(tex, false)));
        EXPECT_TRUE(isMathMLDocument(LaTeX::mathML(tex, true)));
    }
}

TEST(LaTeX, SymbolTables) {
    // The fixed sizes reveal an entry that was lost or added by accident, including one swallowed
    // because its key was already present. A deliberate change to a table has to update its number
    // here.
    EXPECT_EQ(LaTeXSymbols::greek().size(), 47u);
    EXPECT_EQ(LaTeXSymbols::ops().size(), 92u);
    EXPECT_EQ(LaTeXSymbols::bigOps().size(), 13u);
    EXPECT_EQ(LaTeXSymbols::funcs().size(), 31u);
    EXPECT_EQ(LaTeXSymbols::spaces().size(), 7u);
    EXPECT_EQ(LaTeXSymbols::accents().size(), 10u);
    EXPECT_EQ(LaTeXSymbols::variants().size(), 12u);
    EXPECT_EQ(LaTeXSymbols::blackboard().size(), 7u);
    // These rows cover entries that are easy to mix up: \\epsilon and \\varepsilon or \\phi and
    // \\varphi swapped, a bar for a double bar, and operators with limits against those with
    // scripts at the side.
    const Case cases[] = {
        {"epsilon is the lunate form", "\\epsilon\\varepsilon", "<mi>\u03F5</mi><mi>\u03B5</mi>"},
        {"phi", "\\phi\\varphi", "<mi>\u03D5</mi><mi>\u03C6</mi>"},
        {"vertical bars", "\\vert\\Vert\\|\\mid",
         "<mo>|</mo><mo>\u2016</mo><mo>\u2016</mo><mo>\u2223</mo>"},
        {"implies", "\\implies\\iff", "<mo>\u27F9</mo><mo>\u27FA</mo>"},
        {"big wedge has limits", "\\bigwedge_a", "<munder><mo>\u22C0</mo><mi>a</mi></munder>"},
        {"contour integral does not", "\\oint_a", "<msub><mo>\u222E</mo><mi>a</mi></msub>"},
        {"liminf has limits", "\\liminf_n",
         "<munder><mi mathvariant=\"normal\">liminf</mi><mi>n</mi></munder>"},
        {"hom applies", "\\hom", "<mi mathvariant=\"normal\">hom</mi><mo>\u2061</mo>"},
        {"fraktur", "\\mathfrak g", "<mi mathvariant=\"fraktur\">g</mi>"},
        {"blackboard H", "\\mathbb{H}", "<mi>\u210D</mi>"},
        {"tilde accent", "\\widetilde x", "<mover accent=\"true\"><mi>x</mi><mo>~</mo></mover>"},
    };
    expectBodies(std::begin(cases), std::end(cases));
    // Every table entry converts to well-formed MathML.
    std::vector<std::string> commands;
    // These five tables share one type, so pointers to them fit in one list; the two loops below
    // handle tables kept apart from it.
    for (const auto* table : {&LaTeXSymbols::greek(), &LaTeXSymbols::ops(), &LaTeXSymbols::spaces(),
                              &LaTeXSymbols::accents(), &LaTeXSymbols::variants()}) {
        for (const auto& entry : *table) commands.emplace_back(entry.first);
    }
    for (const auto& entry : LaTeXSymbols::bigOps()) commands.emplace_back(entry.first);
    // The keys of this table lack the leading backslash that the others have, so it is added here.
    for (const auto& entry : LaTeXSymbols::funcs())
        commands.push_back("\\" + std::string(entry.first));
    // Each command is used as the opening and closing fence, as an atom, and as an atom with both
    // scripts. For \\alpha that is "\\left\\alpha\\alpha_a^b x\\right\\alpha". Commands that
    // expect an argument take whatever follows, which must still give well-formed output.
    for (const std::string& command : commands) {
        EXPECT_TRUE(isMathMLDocument(
            LaTeX::mathML("\\left" + command + command + "_a^b x\\right" + command, true)));
    }
}
