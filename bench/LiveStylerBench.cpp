/*
 * Times the live styler's two text-wide steps apart from any storage or styling: parsing a
 * document, and comparing the signatures of two parses to find what an edit made dirty. Inputs are
 * generated before each timed loop, at about 30,000 and 300,000 units, so growth with size shows.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "App/Editing/LiveStyler.hpp"

namespace {

using namespace tolva;

// A Markdown document of about `length` units with headings, lists, code and links.
std::u16string document(std::size_t length) {
    const std::u16string section =
        u"## Section\n\nSome *em* and **strong** text with [a link](http://x) and `code`.\n\n"
        u"- [ ] task\n- item with \u00e9\u2026 text\n\n```js\nlet a = 1;\n```\n\n> quoted\n\n";
    // Adds whole sections only, so no construct is cut off. A section is 143 units, so 30,000
    // gives 209 sections, or 29,887 units; a length below 143 gives an empty text.
    std::u16string text;
    while (text.size() + section.size() <= length) text += section;
    return text;
}

void BM_Parse(benchmark::State& state) {
    const std::u16string text = document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(LiveStyler::parse(text));
    // Two bytes for each UTF-16 unit.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}
BENCHMARK(BM_Parse)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// One long line with a non-ASCII character and many inline nodes: every node's position is
// converted on that line.
void BM_ParseOneLongNonASCIILine(benchmark::State& state) {
    std::u16string text = u"\u00e9";
    while (text.size() + 4 <= static_cast<std::size_t>(state.range(0))) text += u"*a* ";
    for (auto _ : state) benchmark::DoNotOptimize(LiveStyler::parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}
BENCHMARK(BM_ParseOneLongNonASCIILine)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// Both parses happen before the loop, so only the comparison is timed. The edit passed must match
// the texts: nothing replaced at `at`, one unit inserted.
void BM_DirtyRegionAfterOneKeystroke(benchmark::State& state) {
    const std::u16string before = document(static_cast<std::size_t>(state.range(0)));
    const auto old = LiveStyler::parse(before).signature;
    const std::size_t at = before.size() / 2;
    const std::u16string text = before.substr(0, at) + u"x" + before.substr(at);
    const auto now = LiveStyler::parse(text).signature;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LiveStyler::dirtyRegion(old, now, {at, 0}, 1, text.size()));
    }
}
BENCHMARK(BM_DirtyRegionAfterOneKeystroke)->Arg(30'000)->Arg(300'000);

}  // namespace

BENCHMARK_MAIN();
