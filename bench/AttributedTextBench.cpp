/*
 * Times edits, lookups and concealment on one long styled text. Each benchmark builds its own copy
 * through styledText() before the timed loop, so the set-up is not measured, and whatever a pass
 * leaves behind carries over into the next. The typing and key benchmarks therefore undo their
 * change within each pass.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "App/Editing/LiveStyler.hpp"
#include "Platform/AttributedText.hpp"

namespace {

using namespace tolva;

constexpr std::size_t textLength = 300'000;

// A 300,000-unit text styled the way the live editor styles a long document: a base run over
// everything and, every 40 units, a marker, a link and a colour run (about 22,500 runs).
AttributedText styledText() {
    std::u16string text;
    while (text.size() < textLength) text += u"Some **strong** text and a [link](u) here.\n";
    // The loop appends whole 43-unit lines and overshoots to 300,011 units, so this cuts the text
    // to the exact length the ranges below rely on.
    text.resize(textLength);
    AttributedText out(text);
    TextAttributes base;
    base.font = FontDescription{"system-ui", "", 16, 400, false};
    base.foreground = Color{0, 0, 0, 1};
    base.paragraphStyle = ParagraphStyle{1.22, 0, 2, 0, 0, 0};
    out.setAttributes(base, {0, textLength});
    // The bound keeps each group inside the text: the last one starts at 299,960, and its link
    // range ends at 299,993.
    for (std::size_t at = 0; at + 40 <= textLength; at += 40) {
        out.add(key::mdMarker, true, {at + 5, 2});
        out.add(key::mdLink, std::string("u"), {at + 27, 6});
        out.add(key::foreground, Color{0.5, 0, 0, 1}, {at + 27, 6});
    }
    return out;
}

void BM_TypeOneCharacterInTheMiddle(benchmark::State& state) {
    AttributedText text = styledText();
    for (auto _ : state) {
        text.replace({textLength / 2, 0}, u"x");
        // Deleting the inserted unit restores the length, so the offset stays valid and the text
        // does not grow with the iteration count.
        text.replace({textLength / 2, 1}, u"");
    }
    // Each pass makes two edits, an insertion and a deletion.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypeOneCharacterInTheMiddle);

void BM_TypeOneCharacterAtTheStart(benchmark::State& state) {
    AttributedText text = styledText();
    for (auto _ : state) {
        text.replace({0, 0}, u"x");
        text.replace({0, 1}, u"");
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypeOneCharacterAtTheStart);

void BM_AddAndRemoveOneKeyOverALine(benchmark::State& state) {
    AttributedText text = styledText();
    for (auto _ : state) {
        // The middle, 150,000, is a multiple of 40, so this range takes in one whole group, with
        // its marker and link.
        text.add(key::mdHidden, true, {textLength / 2, 40});
        text.remove(key::mdHidden, {textLength / 2, 40});
    }
}
BENCHMARK(BM_AddAndRemoveOneKeyOverALine);

void BM_ResetABlockToBaseAttributes(benchmark::State& state) {
    AttributedText text = styledText();
    // Index 0 lies before the first marker at 5, so these are the base attributes alone.
    const TextAttributes base = text.attributes(0);
    for (auto _ : state) text.setAttributes(base, {textLength / 2, 400});
}
BENCHMARK(BM_ResetABlockToBaseAttributes);

void BM_ValueAtIndex(benchmark::State& state) {
    const AttributedText text = styledText();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.value(key::mdMarker, i));
        // 7919 shares no factor with 300,000, so the lookups jump about and reach every index
        // before repeating; after 293,003 comes 922.
        i = (i + 7919) % textLength;
    }
}
BENCHMARK(BM_ValueAtIndex);

void BM_ConcealWholeText(benchmark::State& state) {
    AttributedText text = styledText();
    for (auto _ : state) LiveStyler::conceal(text, {0, textLength}, {textLength / 2, 0});
}
BENCHMARK(BM_ConcealWholeText)->Unit(benchmark::kMillisecond);

void BM_ConcealTwoLines(benchmark::State& state) {
    AttributedText text = styledText();
    for (auto _ : state) LiveStyler::conceal(text, {textLength / 2, 88}, {textLength / 2, 0});
}
BENCHMARK(BM_ConcealTwoLines);

}  // namespace

BENCHMARK_MAIN();
