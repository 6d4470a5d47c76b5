// One keystroke in the live editor: the whole text is parsed, the dirty region found, the
// blocks it reaches restyled and their markup concealed. Beside it, the parser alone on the
// same text; the program ends by printing how many bare parses one keystroke costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/LiveStyler.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/MarkdownTree.hpp"

namespace {

using namespace tolva;

// A document of just under `length` units with every kind of block and span.
std::u16string document(std::size_t length) {
    const std::u16string section =
        u"## Section \U0001D4B3 ##\n\n"
        u"Some *em* and **strong** text with [a link](http://x), `code`, ~~gone~~ and $x^2$.\n"
        u"A second line of the paragraph with <b>html</b> and ![img](p.png).\n\n"
        u"- [ ] task\n- [x] done\n- item with \u00e9\u2026 text\n\n"
        u"```js\nlet a = 1; // note\n```\n\n"
        u"> [!NOTE]\n> quoted *text*\n\n"
        u"| a | b |\n|---|--:|\n| `c` | d |\n\n***\n\n";
    std::u16string text;
    while (text.size() + section.size() <= length) text += section;
    return text;
}

const LiveStyle& style() {
    static const LiveStyle s{AppTheme(AppTheme::latte).palette(),
                             FontSettings{TextFont::system, CodeFont::sfMono, 16}};
    return s;
}

void BM_BareParse(benchmark::State& state) {
    const std::string utf8 = unicode::toUTF8(document(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(MarkdownTree::parse(utf8));
}
BENCHMARK(BM_BareParse)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// Types a character into the middle of a paragraph and deletes it again, alternately, so the
// text stays the same size; each iteration is one keystroke's whole restyle.
void BM_KeystrokeCycle(benchmark::State& state) {
    const std::u16string text = document(static_cast<std::size_t>(state.range(0)));
    AttributedText storage{text};
    LiveStyler::Parsed first = LiveStyler::parse(text);
    LiveStyler::apply(storage, first, TextRange{0, text.size()}, style());
    LiveStyler::conceal(storage, TextRange{0, text.size()}, TextRange{0, 0});
    LiveStyler::Signature previous = std::move(first.signature);

    const std::size_t caret = text.find(u"strong", text.size() / 2);
    bool typed = false;
    for (auto _ : state) {
        const TextRange edit = typed ? TextRange{caret, 1} : TextRange{caret, 0};
        const std::u16string_view inserted = typed ? u"" : u"x";
        storage.replace(edit, inserted);
        typed = !typed;

        LiveStyler::Parsed parsed = LiveStyler::parse(storage.string());
        const TextRange region = LiveStyler::dirtyRegion(previous, parsed.signature, edit,
                                                         inserted.size(), storage.length())
                                     .value_or(TextRange{0, storage.length()});
        LiveStyler::apply(storage, parsed, region, style());
        const TextRange caretLine = storage.lineRange(TextRange{caret, 0});
        LiveStyler::conceal(storage, storage.lineRange(region), caretLine);
        previous = std::move(parsed.signature);
    }
}
BENCHMARK(BM_KeystrokeCycle)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the cost of a keystroke in bare parses for each size.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Each size's time per iteration: the median when repetitions are asked for, else the
    // one run's. Both benchmarks report in milliseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(single || median)) continue;
            times_[run.run_name.args][run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [size, byName] : times_) {
            const auto parse = byName.find("BM_BareParse");
            const auto cycle = byName.find("BM_KeystrokeCycle");
            if (parse == byName.end() || cycle == byName.end() || parse->second <= 0) continue;
            std::printf("keystroke cycle / bare parse at %s units: %.2f\n", size.c_str(),
                        cycle->second / parse->second);
        }
    }

  private:
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
