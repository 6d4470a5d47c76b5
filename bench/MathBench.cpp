// Conversion and extraction speed: a typical formula, the longest one the converter reads, a
// long document with many formulas, and restoration into a body with a large embedded image.
#include <benchmark/benchmark.h>

#include <string>

#include "Shared/LaTeX.hpp"
#include "Shared/MathExtractor.hpp"

namespace {

std::string repeat(const std::string& part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

const std::string kFormula =
    "\\sum_{i=1}^{n} \\frac{x_i^2}{\\sqrt[3]{\\alpha + \\beta}} = \\left( \\int_0^1 f'(t)\\,dt "
    "\\right) \\cdot \\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}";

void typicalFormula(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tolva::LaTeX::mathML(kFormula, true));
}
BENCHMARK(typicalFormula);

void longestFormula(benchmark::State& state) {
    // A piece is 18 characters, so 4000 / 18 gives 222 whole copies, 3,996 characters in all: just
    // under 4,000, with no group cut open.
    const std::string tex = repeat("\\frac{a_1^2}{b} + ", 4000 / 18);
    for (auto _ : state) benchmark::DoNotOptimize(tolva::LaTeX::mathML(tex, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tex.size()));
}
BENCHMARK(longestFormula);

void extractDocument(benchmark::State& state) {
    // The first part mixes real formulas with dollar signs in code and in a price. The second adds
    // 1,060,000 characters without a dollar sign, so passing over plain prose weighs heavily in
    // the result.
    const std::string text =
        repeat("Some prose with $x^2$ and `code $y$` and a price of $5.\n\n$$\\int_0^1 f$$\n\n",
               400) +
        repeat("plain text line without any math at all, just words.\n", 20000);
    for (auto _ : state) benchmark::DoNotOptimize(tolva::MathExtractor::extract(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(extractDocument);

void extractUnclosedBackticks(benchmark::State& state) {
    std::string text;
    // The runs have 1 to 1,499 backticks, each length once. A Markdown code span closes only at a
    // run of equal length, so none closes, and searching the rest of the text for each would be
    // quadratic.
    for (std::size_t n = 1; n < 1500; ++n) text += std::string(n, '`') + " $x$ ";
    for (auto _ : state) benchmark::DoNotOptimize(tolva::MathExtractor::extract(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(extractUnclosedBackticks);

void restoreLargeBody(benchmark::State& state) {
    // Extraction runs once, untimed. Its text and its formulas belong together, so both the body
    // and the restore call use this same result.
    const tolva::MathExtractor::Extraction e =
        tolva::MathExtractor::extract(repeat("$a_i$ and $$\\frac12$$ ", 250));
    // The image data is 8,000,000 characters and comes before the 500 formulas, so restoring has
    // to get past it first.
    const std::string html = "<p><img src=\"data:image/png;base64," + repeat("QUJD", 2000000) +
                             "\" alt=\"x\"></p>\n<p>" + e.text + "</p>\n";
    for (auto _ : state) benchmark::DoNotOptimize(tolva::MathExtractor::restore(html, e.formulas));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(restoreLargeBody);

}  // namespace

BENCHMARK_MAIN();
