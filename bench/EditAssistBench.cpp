// The assists look only at the caret line and the selected lines, so a key press costs the
// same in a short note and in a document of many thousand list items.
#include <benchmark/benchmark.h>

#include <string>

#include "App/Editing/EditAssist.hpp"

namespace {

constexpr std::size_t lineLength = 29;  // "- [ ] an item of a long list" and its line feed

std::u16string listDocument(std::size_t items) {
    std::u16string text;
    for (std::size_t i = 0; i < items; ++i) text += u"- [ ] an item of a long list\n";
    return text;
}

void newlineInLongList(benchmark::State& state) {
    const std::u16string text = listDocument(static_cast<std::size_t>(state.range(0)));
    // At the end of the middle item.
    const std::size_t caret =
        static_cast<std::size_t>(state.range(0)) / 2 * lineLength + lineLength - 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolva::EditAssist::newline(text, {caret, 0}));
    }
}
BENCHMARK(newlineInLongList)->Arg(100)->Arg(100000);

void indentHundredLines(benchmark::State& state) {
    const std::u16string text = listDocument(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tolva::EditAssist::indent(text, {lineLength * 10, lineLength * 100}, false));
    }
}
BENCHMARK(indentHundredLines)->Arg(200)->Arg(100000);

void toggleWrapWord(benchmark::State& state) {
    const std::u16string text = listDocument(1000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tolva::EditAssist::toggleWrap(text, {lineLength * 500 + 9, 4}, u"**"));
    }
}
BENCHMARK(toggleWrapWord);

}  // namespace

BENCHMARK_MAIN();
