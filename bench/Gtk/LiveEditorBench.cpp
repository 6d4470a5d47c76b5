// One keystroke in the live editor's real widget: from the buffer insertion to the end of the
// buffer's re-tagging (a deferred restyle is run at once for the measure), beside cmark-gfm's
// bare parse of the same text in the same run. Also reports the tags the buffer holds, which
// must stay bounded by the distinct attribute sets, not grow with the edits. Run under
// xvfb-run.
#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/Gtk/LiveEditor.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/MarkdownTree.hpp"
#include "bench/EditorDocument.hpp"

namespace {

using namespace tolva;
using Clock = std::chrono::steady_clock;

using bench::editorDocument;

// One user action at `caret`: types a character, or deletes the one typed before, then restyles
// at once what the edit left for the deferred restyle.
void typeOrErase(LiveTextView& view, std::size_t caret, bool erase) {
    const auto buffer = view.get_buffer();
    buffer->begin_user_action();
    Gtk::TextIter at = view.mirror().iterAt(caret);
    if (erase) {
        Gtk::TextIter after = at;
        after.forward_char();
        buffer->erase_interactive(at, after, true);
    } else {
        buffer->insert_interactive(at, "x", true);
    }
    buffer->end_user_action();
    if (view.cycle().restylePending()) view.cycle().restyle();
}

void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Types a character into the middle of a paragraph and deletes it again, alternately, as the
// input method's commit and the backspace key do (one user action each), with the caret
// there. Between keystrokes the main loop runs, outside the timing, as it would between key
// presses (layout and drawing).
void BM_LiveKeystroke(benchmark::State& state) {
    const std::u16string text = editorDocument(static_cast<std::size_t>(state.range(0)));
    Gtk::Window window;
    window.set_default_size(1000, 800);
    auto* editor = Gtk::make_managed<LiveEditor>(AppTheme(AppTheme::latte).palette());
    window.set_child(*editor);
    window.present();
    editor->setText(unicode::toUTF8(text));
    LiveTextView& view = editor->textView();
    const auto buffer = view.get_buffer();
    const std::size_t caret = text.find(u"strong", text.size() / 2);
    view.select(TextRange{caret, 0});
    drain();
    const std::size_t tagsBefore = view.mirror().tagCount();

    bool typed = false;
    Clock::duration keys{};
    Clock::duration parses{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        typeOrErase(view, caret, typed);
        keys += Clock::now() - start;
        typed = !typed;

        state.PauseTiming();
        const std::string utf8 = unicode::toUTF8(view.storage().string());
        const Clock::time_point bare = Clock::now();
        benchmark::DoNotOptimize(MarkdownTree::parse(utf8));
        parses += Clock::now() - bare;
        drain();
        state.ResumeTiming();
    }
    const double bare = std::chrono::duration<double>(parses).count();
    state.counters["key/parse"] = std::chrono::duration<double>(keys).count() / bare;
    state.counters["parse_ms"] = bare * 1000 / static_cast<double>(state.iterations());
    state.counters["tags"] = static_cast<double>(view.mirror().tagCount());
    state.counters["tagsBefore"] = static_cast<double>(tagsBefore);
    state.counters["tagTable"] = static_cast<double>(buffer->get_tag_table()->get_size());
    window.destroy();
    drain();
}
BENCHMARK(BM_LiveKeystroke)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// A new text from outside: the buffer loaded and the whole text styled and tagged.
void BM_LiveSetText(benchmark::State& state) {
    const std::string utf8 =
        unicode::toUTF8(editorDocument(static_cast<std::size_t>(state.range(0))));
    Gtk::Window window;
    window.set_default_size(1000, 800);
    auto* editor = Gtk::make_managed<LiveEditor>(AppTheme(AppTheme::latte).palette());
    window.set_child(*editor);
    window.present();
    drain();
    for (auto _ : state) {
        editor->setText(utf8);
        state.PauseTiming();
        editor->setText("");
        drain();
        state.ResumeTiming();
    }
    window.destroy();
    drain();
}
BENCHMARK(BM_LiveSetText)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// A keystroke at the end of a short text that is one hostile line (twenty thousand "[",
// five thousand ">"), timed with the main loop's layout and drawing that follow it: what a
// person waits for between two keys.
void BM_LiveHostileKeystroke(benchmark::State& state) {
    const std::u16string text = state.range(0) == 0 ? std::u16string(20'000, u'[') + u"\n"
                                                    : std::u16string(5'000, u'>') + u"\n";
    Gtk::Window window;
    window.set_default_size(1000, 800);
    auto* editor = Gtk::make_managed<LiveEditor>(AppTheme(AppTheme::latte).palette());
    window.set_child(*editor);
    window.present();
    editor->setText(unicode::toUTF8(text));
    LiveTextView& view = editor->textView();
    const auto buffer = view.get_buffer();
    const std::size_t caret = text.size() - 1;
    view.select(TextRange{caret, 0});
    drain();
    bool typed = false;
    for (auto _ : state) {
        typeOrErase(view, caret, typed);
        drain();
        typed = !typed;
    }
    state.SetLabel(state.range(0) == 0 ? "20000 x [" : "5000 x >");
    window.destroy();
    drain();
}
BENCHMARK(BM_LiveHostileKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareParse(benchmark::State& state) {
    const std::string utf8 =
        unicode::toUTF8(editorDocument(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(MarkdownTree::parse(utf8));
}
BENCHMARK(BM_BareParse)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    Gtk::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
