// The sanitizer's cost on hostile raw HTML: each family grows with its size linearly (the
// reported complexity should be O(N)), where backtracking patterns would be quadratic.

#include <benchmark/benchmark.h>

#include <string>

#include "Shared/RawHTML.hpp"

namespace {

// Appends whole pieces until the target is reached, so the result can run past `bytes` by less
// than one piece: "<!--<b>" is 7 bytes, and 1024 gives 147 pieces, 1029 bytes. The reserve leaves
// room for that overrun. The piece must not be empty, or the loop would never end.
std::string repeat(std::string_view piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// Static, so the calls inside the timed loop reuse one map. Its key is the source that
// LongAttributeName and TypicalHTML use.
const tolva::ImageMap& images() {
    static const tolva::ImageMap map = {{"a.png", "data:image/png;base64,QUFB"}};
    return map;
}

// Each iteration times both passes, so one slower than linear in either shows in the fit. The fit
// uses the requested size, while the byte rate uses the real length with prefix and overrun.
void run(benchmark::State& state, const std::string& html) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolva::RawHTML::sanitize(html, images()));
        benchmark::DoNotOptimize(tolva::RawHTML::imageSources(html));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

void UnclosedAngles(benchmark::State& state) { run(state, std::string(state.range(0), '<')); }
void UnclosedNamedTags(benchmark::State& state) { run(state, repeat("<abc def ", state.range(0))); }
void OneUnclosedLongTag(benchmark::State& state) {
    run(state, "<img" + std::string(state.range(0), 'x'));
}
void UnclosedComments(benchmark::State& state) { run(state, repeat("<!--<b>", state.range(0))); }
void LongAttributeName(benchmark::State& state) {
    run(state, "<img " + std::string(state.range(0), 'x') + " src=a.png>");
}
void UnclosedQuotes(benchmark::State& state) {
    run(state, "<a " + repeat("href=\"x ", state.range(0)) + ">");
}
void ManyAttributes(benchmark::State& state) {
    run(state, "<td " + repeat("colspan=1 ", state.range(0)) + ">");
}
// "opens" starts like the attribute `open` but is a different word, repeated without a value.
void BareOpenWords(benchmark::State& state) {
    run(state, "<details " + repeat("opens ", state.range(0)) + ">");
}
void TypicalHTML(benchmark::State& state) {
    run(state,
        repeat(
            "<p align=center><b>Hello</b> &amp; <a href=\"https://example.org/x\" class=c>link</a>"
            "<img src=\"a.png\" alt=\"A\" width=10><br/><script>x()</script><!-- note --></p>\n",
            state.range(0)));
}

}  // namespace

// Sizes are 1024, 4096, 32768, 262144 and 1048576. The macro starts without an arrow because each
// use supplies it.
#define TOLVA_SIZES RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN)
BENCHMARK(UnclosedAngles)->TOLVA_SIZES;
BENCHMARK(UnclosedNamedTags)->TOLVA_SIZES;
BENCHMARK(OneUnclosedLongTag)->TOLVA_SIZES;
BENCHMARK(UnclosedComments)->TOLVA_SIZES;
BENCHMARK(LongAttributeName)->TOLVA_SIZES;
BENCHMARK(UnclosedQuotes)->TOLVA_SIZES;
BENCHMARK(ManyAttributes)->TOLVA_SIZES;
BENCHMARK(BareOpenWords)->TOLVA_SIZES;
BENCHMARK(TypicalHTML)->TOLVA_SIZES;

BENCHMARK_MAIN();
