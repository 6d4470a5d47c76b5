// The nesting guard's cost: one pass over the line starts when nothing is over the limit, one
// more with a second scan of each over-deep line otherwise; linear in the text's size.

#include <benchmark/benchmark.h>

#include <string>

#include "Shared/MarkdownLimits.hpp"

namespace {

std::string repeat(std::string_view piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

void run(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(tolva::MarkdownLimits::capNesting(text, 32));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ProseWithinTheLimit(benchmark::State& state) {
    run(state,
        repeat("> quoted text\n- item with words\n\n1. ordered\n    code\n", state.range(0)));
}
void DeepLines(benchmark::State& state) {
    run(state, repeat(std::string(40, '>') + " deep\n", state.range(0)));
}
void DeepListLines(benchmark::State& state) {
    run(state, repeat(repeat("- ", 50) + "x\n", state.range(0)));
}
void OneHugeMarkerLine(benchmark::State& state) { run(state, std::string(state.range(0), '>')); }
void OneHugeLineOfDigits(benchmark::State& state) { run(state, repeat("1. ", state.range(0))); }
void EmptyLines(benchmark::State& state) { run(state, std::string(state.range(0), '\n')); }

}  // namespace

#define TOLVA_SIZES RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN)
BENCHMARK(ProseWithinTheLimit)->TOLVA_SIZES;
BENCHMARK(DeepLines)->TOLVA_SIZES;
BENCHMARK(DeepListLines)->TOLVA_SIZES;
BENCHMARK(OneHugeMarkerLine)->TOLVA_SIZES;
BENCHMARK(OneHugeLineOfDigits)->TOLVA_SIZES;
BENCHMARK(EmptyLines)->TOLVA_SIZES;

BENCHMARK_MAIN();
