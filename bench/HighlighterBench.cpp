// Highlighting speed over 1 MB of code per language family, and over inputs that would make a
// careless scanner quadratic: one long line, long and unterminated comments and strings, and
// thousands of quotes in a row.

#include <benchmark/benchmark.h>

#include <string>

#include "Platform/Unicode.hpp"
#include "Shared/Highlighter.hpp"

namespace {

constexpr std::size_t megabyte = 1 << 20;

// Appends whole pieces until the text holds at least `units` UTF-16 units, so the result can
// overshoot by up to one piece less a unit; the extra room in the reserve covers that without a
// reallocation. The piece must not be empty, or the loop would never end.
std::u16string repeated(std::u16string_view piece, std::size_t units = megabyte) {
    std::u16string out;
    out.reserve(units + piece.size());
    while (out.size() < units) out.append(piece);
    return out;
}

// The static text is built on the first call and then shared, so the HTML and token benchmarks
// read exactly the same input.
const std::u16string& cLikeCode() {
    static const std::u16string code = repeated(
        u"// Returns the sum of the values.\n"
        u"static int sum(const std::vector<int>& values, Options opts) {\n"
        u"    int total = 0x1F + 3.14e2; /* running total */\n"
        u"    for (auto v : values) { if (v > 0 && opts.keep) total += v; }\n"
        u"    printf(\"total: %d\\n\", total); return total;\n"
        u"}\n");
    return code;
}

// The text is built by the caller, so only highlighting falls inside the timed loop. The rate
// counts UTF-8 bytes rather than UTF-16 units, which keeps it comparable between ASCII and
// non-ASCII inputs.
void highlightHTML(benchmark::State& state, const std::u16string& code, std::u16string_view lang) {
    for (auto _ : state) benchmark::DoNotOptimize(tolva::Highlighter::html(code, lang));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(tolva::unicode::utf8Length(code)));
}

// Counts bytes the same way as highlightHTML, so the rates of the two outputs can be set side by
// side.
void highlightTokens(benchmark::State& state, const std::u16string& code,
                     std::u16string_view lang) {
    for (auto _ : state) benchmark::DoNotOptimize(tolva::Highlighter::tokens(code, lang));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(tolva::unicode::utf8Length(code)));
}

// Language families.
void CLikeHTML(benchmark::State& state) { highlightHTML(state, cLikeCode(), u"cpp"); }
void CLikeTokens(benchmark::State& state) { highlightTokens(state, cLikeCode(), u"cpp"); }

void Swift(benchmark::State& state) {
    static const std::u16string code = repeated(
        u"struct Point: Equatable { let x: Double; var y = 2.5 }\n"
        u"func move(_ p: inout Point, by d: Double) -> Self? { guard d > 0 else { return nil } }\n"
        u"let s = \"moved \\(p.x)\" // done\n");
    highlightHTML(state, code, u"swift");
}

void Python(benchmark::State& state) {
    // The triple-quoted string spans two lines and closes within the piece, so each copy starts
    // outside any string.
    static const std::u16string code = repeated(
        u"def area(shape, scale=1.0):\n"
        u"    \"\"\"Area of a shape,\n    scaled.\"\"\"\n"
        u"    if shape is None: return 0  # nothing\n"
        u"    return Shape.area(shape) * scale ** 2 + 'x'\n");
    highlightHTML(state, code, u"python");
}

void Shell(benchmark::State& state) {
    // The newline after the trailing # comment matters: without it, the next copy of the loop
    // would become part of the comment.
    static const std::u16string code = repeated(
        u"for f in \"$DIR\"/*.md; do\n"
        u"  echo \"converting ${f%.md}\" && pandoc \"$f\" -o out/$1.html # build\n"
        u"done\n");
    highlightHTML(state, code, u"bash");
}

void Ruby(benchmark::State& state) {
    static const std::u16string code = repeated(
        u"class Greeter < Base\n  attr_accessor :name\n"
        u"  def greet(other) = puts \"Hello #{other}\" unless name.nil? # hi\nend\n");
    highlightHTML(state, code, u"ruby");
}

void SQL(benchmark::State& state) {
    // Has both comment forms. The -- comment runs on into the last literal and ends at its
    // newline, so the next SELECT is read as code again.
    static const std::u16string code = repeated(
        u"SELECT u.id, COUNT(o.id) AS orders FROM users u LEFT JOIN orders o ON o.user_id = u.id\n"
        u"WHERE u.name LIKE 'A%' /* active */ GROUP BY u.id ORDER BY orders DESC LIMIT 10; -- "
        u"top\n");
    highlightHTML(state, code, u"sql");
}

void JSON(benchmark::State& state) {
    static const std::u16string code = repeated(
        u"{\"name\": \"tolva\", \"size\" : 12.5, \"tags\": [\"a\", \"b\"], \"ok\": true, "
        u"\"none\":\tnull},\n");
    highlightHTML(state, code, u"json");
}

void YAMLAndCSS(benchmark::State& state) {
    static const std::u16string code =
        repeated(u"key: yes # comment\nlist: ['a', \"b\"]\n.box { margin: 10px !important; }\n");
    highlightHTML(state, code, u"yaml");
}

void NonASCII(benchmark::State& state) {
    // Mixes a surrogate pair, wide letters, a combining mark, non-ASCII digits and a CRLF line
    // end. One piece is 37 UTF-16 units but 58 UTF-8 bytes, so this text is over half as large
    // again in bytes as an ASCII one of equal length.
    static const std::u16string code = repeated(
        u"// \u8A08\u7B97 \U0001F600\nlet \u540D\u524D = \"\u65E5\u672C\u8A9E\u00E9\u0301\"; "
        u"f\u00FCr(\u0663\u0664);\r\n");
    highlightHTML(state, code, u"swift");
}

// Inputs that must stay linear: each runs at 1 MB and 4 MB, and the rate should not drop.
std::size_t units(const benchmark::State& state) {
    // Reads the size given by Arg at registration, so a benchmark that calls this must be
    // registered with one.
    return static_cast<std::size_t>(state.range(0));
}

// No newline anywhere: 52,429 copies of 20 units make one line. The text is a plain local, unlike
// the static ones above, because a static would keep the first run's size for the 4 MB run.
void LongLine(benchmark::State& state) {
    const std::u16string code = repeated(u"alpha+beta*gamma(1) ", units(state));
    highlightHTML(state, code, u"c");
}

// A single unbroken word, which would expose a scanner that reads the rest of the word again from
// each position.
void LongIdentifier(benchmark::State& state) {
    const std::u16string code = repeated(u"abcdefghij", units(state));
    highlightHTML(state, code, u"sql");
}

// The space between * and / keeps the comment from closing, although each copy offers a star that
// has to be checked.
void LongBlockComment(benchmark::State& state) {
    const std::u16string code = u"/*" + repeated(u"* / comment text ", units(state));
    highlightHTML(state, code, u"c");
}

// Many short comment lines rather than a single long one: at 12 units a copy, 1 MB gives 87,382
// lines, each ending in CRLF.
void LongLineComment(benchmark::State& state) {
    const std::u16string code = u"#" + repeated(u"# comment \r\n", units(state));
    highlightHTML(state, code, u"python");
}

// Each line opens a string, and its only other quote is escaped, so the line ends with the string
// still open. Looking for a closing quote through the rest of the text from every line would be
// quadratic.
void UnterminatedStrings(benchmark::State& state) {
    const std::u16string code = repeated(u"\"never closed \\\" here\n", units(state));
    highlightHTML(state, code, u"js");
}

// A JavaScript template literal may span lines, so the one backtick at the start leaves all the
// text inside it, quotes included.
void UnterminatedBacktick(benchmark::State& state) {
    const std::u16string code = u"`" + repeated(u"line 'a' \"b\"\n", units(state));
    highlightHTML(state, code, u"js");
}

// After the opening three, five double quotes stand in a row at the start, but later lines have
// only two together. Two are too few to close the string, so it runs to the end.
void UnterminatedTripleQuote(benchmark::State& state) {
    const std::u16string code = u"\"\"\"" + repeated(u"\"\"'' x\n", units(state));
    highlightHTML(state, code, u"python");
}

// Neighbouring quotes differ and the same one returns three units later, so many short spans can
// open and close, each holding the other two marks.
void ThousandsOfQuotes(benchmark::State& state) {
    const std::u16string code = repeated(u"\"'`", units(state));
    highlightHTML(state, code, u"c");
}

// Read as Python, six quotes are an empty triple-quoted string. 1,048,576 leaves a remainder of
// four, so the text ends with an opening triple quote and one quote more, unterminated.
void ThousandsOfDoubleQuotes(benchmark::State& state) {
    const std::u16string code = repeated(u"\"", units(state));
    highlightHTML(state, code, u"python");
}

// One user-perceived character a megabyte long, and a run of flag halves that pair up.
void CombiningMarks(benchmark::State& state) {
    // U+0301 takes one UTF-16 unit but two UTF-8 bytes, so the 1 MB argument counts as about 2 MB
    // in the rate.
    const std::u16string code = u"a" + repeated(u"\u0301", units(state));
    highlightHTML(state, code, u"c");
}

void RegionalIndicators(benchmark::State& state) {
    // Each indicator is a surrogate pair, so 1,048,576 units hold 524,288 of them, or 262,144
    // flags. Where a pair begins depends on the count from the start of the run, so counting back
    // from each position would be quadratic.
    const std::u16string code = repeated(u"\U0001F1E6", units(state));
    highlightHTML(state, code, u"c");
}

// A JSON string is a key only if a colon follows, possibly after blanks. Here the blanks reach the
// end of the text and no colon comes.
void JSONKeysBeforeBlanks(benchmark::State& state) {
    const std::u16string code = u"\"k\"" + repeated(u" \t", units(state));
    highlightHTML(state, code, u"json");
}

}  // namespace

BENCHMARK(CLikeHTML)->Unit(benchmark::kMillisecond);
BENCHMARK(CLikeTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(Swift)->Unit(benchmark::kMillisecond);
BENCHMARK(Python)->Unit(benchmark::kMillisecond);
BENCHMARK(Shell)->Unit(benchmark::kMillisecond);
BENCHMARK(Ruby)->Unit(benchmark::kMillisecond);
BENCHMARK(SQL)->Unit(benchmark::kMillisecond);
BENCHMARK(JSON)->Unit(benchmark::kMillisecond);
BENCHMARK(YAMLAndCSS)->Unit(benchmark::kMillisecond);
BENCHMARK(NonASCII)->Unit(benchmark::kMillisecond);
// Two sizes are registered so that their rates can be compared: linear work keeps the rate level,
// while quadratic work would cut it to about a quarter at 4 MB.
BENCHMARK(LongLine)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(LongIdentifier)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(LongBlockComment)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(LongLineComment)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(UnterminatedStrings)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(UnterminatedBacktick)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(UnterminatedTripleQuote)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(ThousandsOfQuotes)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(ThousandsOfDoubleQuotes)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(CombiningMarks)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(RegionalIndicators)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONKeysBeforeBlanks)->Arg(megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
