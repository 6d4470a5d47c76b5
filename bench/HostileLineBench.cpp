// One keystroke on a short text that is a single hostile line: twenty thousand "[", five
// thousand ">" and a few other runs of one markup character. The code editor's styler
// restyles the edited line; the live editor parses the text, restyles the dirty region and
// conceals its markup. Both must stay near linear in the line's length.
#include <benchmark/benchmark.h>

#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/LiveEditCycle.hpp"
#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/LiveStyler.hpp"
#include "App/Editing/MarkdownStyler.hpp"

namespace {

using namespace tolva;

struct Hostile {
    const char* name;
    char16_t unit;
    std::size_t count;
};

// The runs measured; the argument of each benchmark is an index into this table.
constexpr Hostile hostile[] = {
    {"[", u'[', 20'000}, {">", u'>', 5'000},  {"(", u'(', 20'000}, {"<", u'<', 20'000},
    {"*", u'*', 20'000}, {"`", u'`', 20'000}, {"!", u'!', 20'000}, {"$", u'$', 20'000},
};

std::u16string hostileText(const benchmark::State& state) {
    const Hostile& h = hostile[state.range(0)];
    return std::u16string(h.count, h.unit) + u"\n";
}

void label(benchmark::State& state) {
    const Hostile& h = hostile[state.range(0)];
    state.SetLabel(std::to_string(h.count) + " x " + h.name);
}

const Palette& palette() {
    static const Palette p = AppTheme(AppTheme::latte).palette();
    return p;
}

const FontSettings fonts{TextFont::system, CodeFont::sfMono, 16};

// Types a character into the middle of the line and deletes it again, alternately.
void BM_CodeStylerKeystroke(benchmark::State& state) {
    const std::u16string text = hostileText(state);
    AttributedText storage{text};
    MarkdownStyler styler;
    styler.apply(storage, palette(), fonts);
    const std::size_t caret = text.size() / 2;
    bool typed = false;
    for (auto _ : state) {
        const TextRange edit = typed ? TextRange{caret, 0} : TextRange{caret, 1};
        storage.replace(typed ? TextRange{caret, 1} : TextRange{caret, 0}, typed ? u"" : u"x");
        benchmark::DoNotOptimize(styler.restyle(storage, palette(), fonts, edit, typed ? -1 : 1));
        typed = !typed;
    }
    label(state);
}
BENCHMARK(BM_CodeStylerKeystroke)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The live editor's whole keystroke, as in its cycle benchmark.
void BM_LiveKeystroke(benchmark::State& state) {
    const LiveStyle style{palette(), fonts};
    const std::u16string text = hostileText(state);
    AttributedText storage{text};
    LiveStyler::Parsed first = LiveStyler::parse(text);
    LiveStyler::apply(storage, first, TextRange{0, text.size()}, style);
    LiveStyler::conceal(storage, TextRange{0, text.size()}, TextRange{0, 0});
    LiveStyler::Signature previous = std::move(first.signature);
    const std::size_t caret = text.size() / 2;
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
        LiveStyler::apply(storage, parsed, region, style);
        LiveStyler::conceal(storage, storage.lineRange(region),
                            storage.lineRange(TextRange{caret, 0}));
        previous = std::move(parsed.signature);
    }
    label(state);
}
BENCHMARK(BM_LiveKeystroke)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// A view that runs nothing later: the benchmark restyles itself.
class StillHost : public LiveEditHost {
  public:
    TextRange selection() const override { return selection_; }
    void select(TextRange range) override { selection_ = range; }
    bool composing() const override { return false; }
    std::unique_ptr<Task> schedule(std::chrono::milliseconds, std::function<void()>) override {
        return std::make_unique<Task>();
    }
    void textReplaced() override {}
    void textDidChange() override {}
    void stylesDidChange() override {}
    void applyChrome() override {}

    TextRange selection_;
};

// The live editor's edit cycle typing at the end of a text of several hostile paragraphs, as
// after opening a file and typing: one character per iteration, restyled at once.
void BM_LiveCycleTypingAtEnd(benchmark::State& state) {
    std::u16string text;
    for (const Hostile& h : hostile) text += std::u16string(h.count, h.unit) + u"\n\n";
    text += u"> " + std::u16string(5'000, u'>') + u" deep\n\n";
    for (int i = 0; i < 3'000; ++i) text += u"- ";
    text += u"x\n";
    StillHost host;
    LiveEditCycle cycle(host, palette(), fonts);
    cycle.setMarkdown(text);
    for (auto _ : state) {
        const std::size_t end = cycle.storage().length();
        host.selection_ = TextRange{end, 0};
        cycle.shouldChange(TextRange{end, 0}, u"a");
        host.selection_ = TextRange{end + 1, 0};
        cycle.didChange();
        cycle.restyle();
    }
    state.SetLabel(std::to_string(text.size()) + " units");
}
BENCHMARK(BM_LiveCycleTypingAtEnd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
