// One keystroke in the live editor: the whole text is parsed, the dirty region found, the
// blocks it reaches restyled and their markup concealed. Beside it, the parser alone on the
// same text, and the cost of a keystroke in bare parses.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/LiveStyler.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/MarkdownTree.hpp"
#include "bench/EditorDocument.hpp"

namespace {

using namespace tolva;

using bench::editorDocument;

const LiveStyle& style() {
    static const LiveStyle s{AppTheme(AppTheme::latte).palette(),
                             FontSettings{TextFont::system, CodeFont::sfMono, 16}};
    return s;
}

void BM_BareParse(benchmark::State& state) {
    const std::string utf8 =
        unicode::toUTF8(editorDocument(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(MarkdownTree::parse(utf8));
}
BENCHMARK(BM_BareParse)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// Types a character into the middle of a paragraph and deletes it again, alternately, so the
// text stays the same size; each iteration is one keystroke's whole restyle. Each iteration
// also parses the same text bare, outside the timing, so the ratio column compares the two
// under the same machine load; two more columns give the engine's parse alone and the
// restyle with concealment alone.
void BM_KeystrokeCycle(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::u16string text = editorDocument(static_cast<std::size_t>(state.range(0)));
    AttributedText storage{text};
    LiveStyler::Parsed first = LiveStyler::parse(text);
    LiveStyler::apply(storage, first, TextRange{0, text.size()}, style());
    LiveStyler::conceal(storage, TextRange{0, text.size()}, TextRange{0, 0});
    LiveStyler::Signature previous = std::move(first.signature);

    const std::size_t caret = text.find(u"strong", text.size() / 2);
    bool typed = false;
    Clock::duration cycles{};
    Clock::duration parses{};
    Clock::duration liveParses{};  // the engine's parse alone, a part of each cycle
    Clock::duration applies{};     // restyling and concealing the region, another part
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const TextRange edit = typed ? TextRange{caret, 1} : TextRange{caret, 0};
        const std::u16string_view inserted = typed ? u"" : u"x";
        storage.replace(edit, inserted);
        typed = !typed;

        {
            // The parse is dropped inside the timing, as the bare parse's tree is.
            const Clock::time_point parseStart = Clock::now();
            LiveStyler::Parsed parsed = LiveStyler::parse(storage.string());
            liveParses += Clock::now() - parseStart;
            const TextRange region = LiveStyler::dirtyRegion(previous, parsed.signature, edit,
                                                             inserted.size(), storage.length())
                                         .value_or(TextRange{0, storage.length()});
            const Clock::time_point applyStart = Clock::now();
            LiveStyler::apply(storage, parsed, region, style());
            const TextRange caretLine = storage.lineRange(TextRange{caret, 0});
            LiveStyler::conceal(storage, storage.lineRange(region), caretLine);
            applies += Clock::now() - applyStart;
            previous = std::move(parsed.signature);
        }
        cycles += Clock::now() - start;

        state.PauseTiming();
        const std::string utf8 = unicode::toUTF8(storage.string());
        const Clock::time_point bare = Clock::now();
        benchmark::DoNotOptimize(MarkdownTree::parse(utf8));
        parses += Clock::now() - bare;
        state.ResumeTiming();
    }
    const double bare = std::chrono::duration<double>(parses).count();
    state.counters["cycle/parse"] = std::chrono::duration<double>(cycles).count() / bare;
    state.counters["liveParse/parse"] = std::chrono::duration<double>(liveParses).count() / bare;
    state.counters["apply/parse"] = std::chrono::duration<double>(applies).count() / bare;
}
BENCHMARK(BM_KeystrokeCycle)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
