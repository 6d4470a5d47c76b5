// One keystroke in the code editor: the buffer takes the character, the styled text follows,
// the lines it reaches are restyled and their tags updated in the buffer. Beside it, the
// styler's share alone, and cmark-gfm's bare parse of the same text. Run under a display.
#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/Gtk/CodeEditor.hpp"
#include "App/Editing/MarkdownStyler.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/MarkdownTree.hpp"
#include "bench/EditorDocument.hpp"

namespace {

using namespace tolva;
using Clock = std::chrono::steady_clock;

using bench::editorDocument;

const FontSettings fonts{TextFont::system, CodeFont::sfMono, 16};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_BareParse(benchmark::State& state) {
    const std::string utf8 =
        unicode::toUTF8(editorDocument(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(MarkdownTree::parse(utf8));
}
BENCHMARK(BM_BareParse)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// Types a character into the middle of a paragraph and deletes it again with backspace,
// alternately, through the view's own keybinding signals; each iteration is one keystroke.
// The bare parse of the same text runs in every iteration outside the timing, so the ratio
// column compares the two under the same machine load.
void BM_CodeEditorKeystroke(benchmark::State& state) {
    const std::u16string text = editorDocument(static_cast<std::size_t>(state.range(0)));
    Gtk::Window window;
    window.set_default_size(1000, 700);
    CodeEditor editor;
    window.set_child(editor);
    editor.setFonts(fonts);
    editor.setText(unicode::toUTF8(text));
    window.present();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    GtkTextView* view = editor.textView().gobj();
    const auto buffer = editor.textView().get_buffer();
    buffer->place_cursor(editor.tagMirror().iterAt(text.find(u"strong", text.size() / 2)));

    bool typed = false;
    Clock::duration keystrokes{};
    Clock::duration parses{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (typed) {
            g_signal_emit_by_name(view, "backspace");
        } else {
            g_signal_emit_by_name(view, "insert-at-cursor", "x");
        }
        typed = !typed;
        keystrokes += Clock::now() - start;

        state.PauseTiming();
        const std::string utf8 = editor.text();
        const Clock::time_point bare = Clock::now();
        benchmark::DoNotOptimize(MarkdownTree::parse(utf8));
        parses += Clock::now() - bare;
        state.ResumeTiming();
    }
    state.counters["keystroke/parse"] = seconds(keystrokes) / seconds(parses);
    window.destroy();
}
BENCHMARK(BM_CodeEditorKeystroke)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// Opening a text: the whole text loaded, styled and tagged into the buffer. The window is not
// shown, so the view's layout of the new text (its own, on the main loop) is left out.
void BM_CodeEditorSetText(benchmark::State& state) {
    const std::string a = unicode::toUTF8(editorDocument(static_cast<std::size_t>(state.range(0))));
    const std::string b = a + "x";
    Gtk::Window window;
    CodeEditor editor;
    window.set_child(editor);
    editor.setFonts(fonts);
    bool second = false;
    for (auto _ : state) {
        editor.setText(second ? b : a);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        second = !second;
    }
    window.destroy();
}
BENCHMARK(BM_CodeEditorSetText)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// The styler's share of a keystroke: the text takes the character and the lines it reaches
// are restyled, without a buffer.
void BM_StylerKeystroke(benchmark::State& state) {
    const std::u16string text = editorDocument(static_cast<std::size_t>(state.range(0)));
    const Palette& palette = AppTheme(AppTheme::latte).palette();
    AttributedText storage{text};
    MarkdownStyler styler;
    styler.apply(storage, palette, fonts);
    const std::size_t caret = text.find(u"strong", text.size() / 2);
    bool typed = false;
    for (auto _ : state) {
        const TextRange edit = typed ? TextRange{caret, 1} : TextRange{caret, 0};
        const std::u16string_view inserted = typed ? u"" : u"x";
        storage.replace(edit, inserted);
        styler.restyle(storage, palette, fonts, TextRange{caret, inserted.size()}, typed ? -1 : 1);
        typed = !typed;
    }
}
BENCHMARK(BM_StylerKeystroke)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMicrosecond);

// A keystroke at the end of a short text that is one hostile line (twenty thousand "[",
// five thousand ">"), through the view's keybinding signals, timed with the main loop's
// layout and drawing that follow it.
void BM_CodeEditorHostileKeystroke(benchmark::State& state) {
    const std::string text =
        state.range(0) == 0 ? std::string(20'000, '[') + "\n" : std::string(5'000, '>') + "\n";
    Gtk::Window window;
    window.set_default_size(1000, 700);
    CodeEditor editor;
    window.set_child(editor);
    editor.setFonts(fonts);
    editor.setText(text);
    window.present();
    Gtk::TextView& view = editor.textView();
    const auto buffer = view.get_buffer();
    buffer->place_cursor(buffer->get_iter_at_offset(static_cast<int>(text.size()) - 1));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    bool typed = false;
    for (auto _ : state) {
        if (typed) {
            g_signal_emit_by_name(view.gobj(), "backspace");
        } else {
            g_signal_emit_by_name(view.gobj(), "insert-at-cursor", "x");
        }
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        typed = !typed;
    }
    state.SetLabel(state.range(0) == 0 ? "20000 x [" : "5000 x >");
    window.destroy();
}
BENCHMARK(BM_CodeEditorHostileKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Styling a whole text, as opening it or changing the theme does.
void BM_StylerWhole(benchmark::State& state) {
    const std::u16string text = editorDocument(static_cast<std::size_t>(state.range(0)));
    const Palette& palette = AppTheme(AppTheme::latte).palette();
    for (auto _ : state) {
        AttributedText storage{text};
        MarkdownStyler().apply(storage, palette, fonts);
        benchmark::DoNotOptimize(storage);
    }
}
BENCHMARK(BM_StylerWhole)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    Gtk::init_gtkmm_internals();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
