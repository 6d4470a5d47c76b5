// The live editor under a display server: the real widget, driven through its buffer's and
// view's own signals, read back through the buffer's tags and the clipboard.
#include <gdkmm/clipboard.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widgetpaintable.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/EditorAttributes.hpp"
#include "App/Editing/Gtk/LiveEditor.hpp"
#include "Platform/Unicode.hpp"
#include "TagCheck.hpp"
#include "tests/Support/DisplayTestMain.hpp"
#include "tests/Support/MainLoopSpin.hpp"

using namespace tolva;

namespace {

using tolva::testing::spinFor;
using tolva::testing::spinUntil;

// Runs what the main loop has ready (idle tasks included).
void settle() {
    for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

Palette latte() { return AppTheme(AppTheme::latte).palette(); }

constexpr const char* windowTitle = "tolva-live-editor-test";

// Real pointer and key events through the display server (XTEST), to the test's window.
bool xdo(const std::string& commands) {
    const std::string line = std::string("xdotool search --sync --name ") + windowTitle +
                             " windowfocus --sync " + commands + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

const std::u16string mixed =
    u"# Heading one \U0001F600\n"
    u"\n"
    u"Some *emphasis*, **strong** and `code` with e\u0301 and x\u0308 marks.\r\n"
    u"A CR LF line, then a lone CR line.\r"
    u"\r\n"
    u"- item one\n"
    u"- [ ] task \U0001D4B3\n"
    u"- [x] done\n"
    u"\n"
    u"> quoted **text**\n"
    u"> more\n"
    u"\n"
    u"```js\n"
    u"let a = 1; // note\n"
    u"```\n"
    u"\n"
    u"| a | b |\n"
    u"|---|--:|\n"
    u"| `c` | d |\n"
    u"\n"
    u"## Second \u00e9\u2026 ##\n"
    u"Text with a [link](https://example.org) and ~~gone~~.\n";

class LiveEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(1000, 760);
        window_->set_title(windowTitle);
        editor_ = Gtk::make_managed<LiveEditor>(latte());
        window_->set_child(*editor_);
        window_->present();
        ASSERT_TRUE(spinUntil([&] { return view().get_width() > 0 && view().get_mapped(); }));
        settle();
    }
    void TearDown() override {
        window_->destroy();
        window_.reset();
        settle();
    }

    LiveTextView& view() { return editor_->textView(); }
    Glib::RefPtr<Gtk::TextBuffer> buffer() { return view().get_buffer(); }
    std::u16string model() { return view().storage().string(); }
    void caret(std::size_t at) {
        buffer()->place_cursor(view().mirror().iterAt(at));
        settle();
    }
    void selectRange(std::size_t lo, std::size_t hi) {
        buffer()->select_range(view().mirror().iterAt(hi), view().mirror().iterAt(lo));
        settle();
    }
    // Typing, as the input method's commit does it: one user action that replaces the
    // selection with the text.
    void commit(const std::string& text) {
        buffer()->begin_user_action();
        buffer()->erase_selection(true, true);
        buffer()->insert_interactive_at_cursor(text, true);
        buffer()->end_user_action();
        settle();
    }
    // Whether the character at `at` shows (no invisible tag there).
    bool shown(std::size_t at) {
        for (const auto& tag : view().mirror().iterAt(at).get_tags()) {
            if (tag->property_invisible().get_value()) return false;
        }
        return true;
    }
    std::string clipboardText() {
        std::string text;
        bool done = false;
        view().get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& r) {
            text = view().get_clipboard()->read_text_finish(r);
            done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return text;
    }

    // Every marker run is hidden exactly when it does not meet the active lines.
    ::testing::AssertionResult markersFollowTheCaret() {
        const AttributedText& text = view().storage();
        const TextRange active = view().cycle().activeRange();
        for (const auto& run : text.runs(key::mdMarker, TextRange{0, text.length()})) {
            if (!run.value) continue;
            const TextRange r = run.range;
            const bool meets =
                active.length > 0
                    ? std::min(r.end(), active.end()) > std::max(r.location, active.location)
                    : r.location <= active.location && active.location <= r.end();
            for (std::size_t i = r.location; i < r.end(); ++i) {
                const bool hidden = text.value(key::mdHidden, i).value_or(false);
                if (hidden == meets) {
                    return ::testing::AssertionFailure()
                           << "marker at " << i << (hidden ? " hidden" : " shown")
                           << " with the active lines at " << active.location << "+"
                           << active.length;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<Gtk::Window> window_;
    LiveEditor* editor_ = nullptr;
};

TEST_F(LiveEditorTest, TextInAndOut) {
    int changes = 0;
    editor_->signalTextChanged().connect([&] { ++changes; });
    editor_->setText(unicode::toUTF8(mixed));
    EXPECT_EQ(editor_->text(), unicode::toUTF8(mixed));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(buffer()->get_can_undo());  // a new text is not undoable
    EXPECT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()));

    caret(0);
    commit("X");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editor_->text().substr(0, 1), "X");
    EXPECT_TRUE(buffer()->get_can_undo());
}

// A scripted session of random edits on the mixed document: after each step the buffer's
// tags agree with the model and the markers follow the caret.
TEST_F(LiveEditorTest, ScriptedSessionKeepsTheBufferInStep) {
    editor_->setText(unicode::toUTF8(mixed));
    std::mt19937 random(20261219);
    const std::string typed[] = {"a",          " ",         "*", "#",  "\n",     "`",
                                 "\U0001F600", "e\xCC\x81", "|", "> ", "- [ ] ", "**"};
    const std::string pasted[] = {"pasted **line**\n> quote\n```\ncode\n```\n",
                                  "\r\nline \U0001D4B3\rmore\n- a\n- b\n", "# H\n\n| x |\n|---|\n"};
    // A random place the caret can be (never between a CR and its LF, nor inside a
    // character of several code points).
    auto at = [&] {
        const int n = buffer()->get_char_count();
        Gtk::TextIter iter = buffer()->get_iter_at_offset(static_cast<int>(random() % (n + 1)));
        if (!iter.is_cursor_position()) iter.backward_cursor_position();
        return view().mirror().offsetOf(iter);
    };
    int undos = 0, pastes = 0;
    for (int step = 0; step < 240; ++step) {
        const int kind = static_cast<int>(random() % 10);
        std::string what;
        if (kind <= 2) {  // typing at the caret, through the view's own signal
            caret(at());
            const std::string& t = typed[random() % std::size(typed)];
            g_signal_emit_by_name(view().gobj(), "insert-at-cursor", t.c_str());
            what = "type";
        } else if (kind == 3) {  // backspace or delete through the view's own binding
            caret(at());
            g_signal_emit_by_name(view().gobj(), "delete-from-cursor", GTK_DELETE_CHARS,
                                  random() % 2 ? 1 : -1);
            what = "delete";
        } else if (kind == 4) {  // replacing a selection
            const std::size_t a = at(), b = at();
            selectRange(std::min(a, b), std::max(a, b));
            commit(typed[random() % std::size(typed)]);
            what = "replace";
        } else if (kind == 5) {  // pasting several lines over a selection
            const std::size_t a = at(), b = at();
            selectRange(std::min(a, b), std::max(a, b));
            const std::u16string before = model();
            view().get_clipboard()->set_text(pasted[random() % std::size(pasted)]);
            g_signal_emit_by_name(view().gobj(), "paste-clipboard");
            spinUntil([&] { return model() != before; }, std::chrono::seconds(2));
            ++pastes;
            what = "paste";
        } else if (kind == 6) {
            buffer()->undo();
            ++undos;
            what = "undo";
        } else if (kind == 7) {
            buffer()->redo();
            what = "redo";
        } else {  // moving the caret
            caret(at());
            what = "caret";
        }
        settle();
        ASSERT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()))
            << "step " << step << " (" << what << ")";
        ASSERT_TRUE(markersFollowTheCaret()) << "step " << step << " (" << what << ")";
        ASSERT_EQ(editor_->text(), unicode::toUTF8(model())) << "step " << step;
    }
    EXPECT_GT(undos, 10);
    EXPECT_GT(pastes, 10);
}

TEST_F(LiveEditorTest, MarkersShowOnTheCaretsLinesOnly) {
    editor_->setText("# Title\n\nSome **bold** text\n");
    caret(20);               // in "Some **bold** text"
    EXPECT_FALSE(shown(0));  // "# "
    EXPECT_TRUE(shown(14));  // "**"
    caret(3);
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(14));
    EXPECT_FALSE(shown(15));
    EXPECT_TRUE(shown(16));  // "b"
}

TEST_F(LiveEditorTest, TypingAfterAHiddenMarkerGivesPlainText) {
    // Long enough that the restyle waits: what shows first are the typing attributes.
    std::string text = "Some **bold** here\n\n";
    while (text.size() < 31'000) text += "Filler paragraph with *emphasis* words.\n\n";
    editor_->setText(text);
    caret(13);  // right after the closing "**"
    commit("x");
    ASSERT_TRUE(view().cycle().restylePending());
    const TextAttributes typed = view().storage().attributes(13);
    EXPECT_EQ(typed.foreground, Color::fromHex(latte().fg));
    EXPECT_FALSE(key::mdMarker.of(typed) || key::mdHidden.of(typed) || key::mdDeco.of(typed) ||
                 key::mdLink.of(typed));
    EXPECT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()));
    EXPECT_TRUE(shown(13));
    ASSERT_TRUE(spinUntil([&] { return !view().cycle().restylePending(); }));
    EXPECT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()));
    EXPECT_EQ(view().storage().attributes(13).foreground, Color::fromHex(latte().fg));
}

TEST_F(LiveEditorTest, AReplacementTypedOverASelectionIsOneEdit) {
    std::string text = "Some words to replace here.\n\n";
    while (text.size() < 31'000) text += "Filler paragraph.\n\n";
    editor_->setText(text);
    selectRange(5, 10);  // "words"
    commit("\xC3\xA9t\xC3\xA9");
    ASSERT_TRUE(view().cycle().restylePending());
    EXPECT_EQ(view().cycle().pendingEdit(), (LiveEditCycle::PendingEdit{{5, 5}, 3}));
    EXPECT_FALSE(view().cycle().needsFull());
    EXPECT_EQ(editor_->text().substr(0, 13), "Some \xC3\xA9t\xC3\xA9 to");
}

TEST_F(LiveEditorTest, NoRestyleWhileAPreeditShowsAndItsCommitRestylesAll) {
    editor_->setText("# Title\n\nSome **bold** text\n");
    caret(3);
    const std::size_t restyles = view().cycle().restyles();
    g_signal_emit_by_name(view().gobj(), "preedit-changed", "\xE3\x81\x8B");
    caret(20);  // the caret moves while composing: nothing is concealed or shown
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(14));
    g_signal_emit_by_name(view().gobj(), "preedit-changed", "");
    g_signal_emit_by_name(view().gobj(), "insert-at-cursor", "\xE3\x81\x8B");
    settle();
    EXPECT_EQ(view().cycle().restyles(), restyles + 1);
    EXPECT_EQ(view().cycle().lastRegion(), (TextRange{0, view().storage().length()}));
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(14));
    EXPECT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()));
}

// The pointer position of a character, in the window (the view fills it below the find bar).
std::pair<int, int> pointAt(LiveTextView& view, std::size_t at) {
    Gdk::Rectangle r;
    view.get_iter_location(view.mirror().iterAt(at), r);
    int x = 0, y = 0;
    view.buffer_to_window_coords(Gtk::TextWindowType::WIDGET, r.get_x(), r.get_y(), x, y);
    double wx = 0, wy = 0;
    view.translate_coordinates(*dynamic_cast<Gtk::Widget*>(view.get_root()), x + 1, y + 4, wx, wy);
    return {static_cast<int>(wx), static_cast<int>(wy)};
}

TEST_F(LiveEditorTest, AHeldPointerDefersConcealmentUntilItsRelease) {
    editor_->setText("# Title\n\nSome **bold** text\n\nLast line\n");
    caret(40);
    ASSERT_FALSE(shown(0));
    const auto [x, y] = pointAt(view(), 44);  // on "Last line"
    ASSERT_TRUE(xdo("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) +
                    " mousedown 1"));
    settle();
    caret(3);  // the selection moves while the button is held: nothing changes
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(14));
    ASSERT_TRUE(xdo("mouseup 1"));
    ASSERT_TRUE(spinUntil([&] { return shown(0) != false || shown(14); }));
    EXPECT_TRUE(markersFollowTheCaret());
}

TEST_F(LiveEditorTest, CopyAndCutTakeTheSourceTextAndPasteGivesItBack) {
    const std::string source = "# Title\n\nSome **bold** and *it* text\n\nLast line\n";
    editor_->setText(source);
    caret(source.size() - 2);
    ASSERT_FALSE(shown(14));
    // A selection across hidden markers, made while the pointer is still held (concealment
    // waits for the release), then copied: the clipboard has the markers too.
    const auto [x, y] = pointAt(view(), source.size() - 3);
    ASSERT_TRUE(xdo("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) +
                    " mousedown 1"));
    settle();
    selectRange(2, 30);
    ASSERT_FALSE(shown(14));
    g_signal_emit_by_name(view().gobj(), "copy-clipboard");
    EXPECT_EQ(clipboardText(), source.substr(2, 28));
    ASSERT_TRUE(xdo("mouseup 1"));
    settle();

    selectRange(2, 30);
    g_signal_emit_by_name(view().gobj(), "cut-clipboard");
    settle();
    EXPECT_EQ(clipboardText(), source.substr(2, 28));
    EXPECT_EQ(editor_->text(), source.substr(0, 2) + source.substr(30));
    g_signal_emit_by_name(view().gobj(), "paste-clipboard");
    ASSERT_TRUE(spinUntil([&] { return editor_->text() == source; }, std::chrono::seconds(3)));
    EXPECT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()));
}

TEST_F(LiveEditorTest, UndoStepsAreTextStepsAndRestoreTheTextExactly) {
    const std::string source = "# Title\n\nSome **bold** text\n";
    editor_->setText(source);
    std::vector<std::string> states{editor_->text()};
    const std::pair<std::size_t, const char*> edits[] = {{2, "New "}, {22, "x"}, {5, "\n\n"}};
    for (const auto& [where, what] : edits) {
        caret(where);
        commit(what);
        caret(0);  // a caret move between: concealment changes, no undo step
        caret(states.back().size() / 2);
        states.push_back(editor_->text());
    }
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(buffer()->get_can_undo()) << i;
        buffer()->undo();
        settle();
        EXPECT_EQ(editor_->text(), states[i - 1]) << "undo to state " << i - 1;
        EXPECT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()));
    }
    EXPECT_FALSE(buffer()->get_can_undo());
    for (std::size_t i = 1; i < states.size(); ++i) {
        buffer()->redo();
        settle();
        EXPECT_EQ(editor_->text(), states[i]) << "redo to state " << i;
    }

    // The keys: Ctrl+Z undoes the last step, Ctrl+Shift+Z brings it back.
    editor_->focusText();
    ASSERT_TRUE(xdo("key --clearmodifiers ctrl+z"));
    EXPECT_TRUE(spinUntil([&] { return editor_->text() == states[states.size() - 2]; }));
    ASSERT_TRUE(xdo("key --clearmodifiers ctrl+shift+z"));
    EXPECT_TRUE(spinUntil([&] { return editor_->text() == states.back(); }));
}

// A paste over a selection goes through the view's own paste (as Ctrl+V does): one undo step
// gives back the selected text exactly, one redo the pasted text.
TEST_F(LiveEditorTest, APasteOverASelectionIsOneUndoStep) {
    const std::string source = "# Title\n\nSome **bold** text\n";
    editor_->setText(source);
    const std::string pasted = "two\n> lines *here*";
    view().get_clipboard()->set_text(pasted);
    selectRange(9, 13);  // "Some"
    g_signal_emit_by_name(view().gobj(), "paste-clipboard");
    const std::string replaced = "# Title\n\n" + pasted + " **bold** text\n";
    ASSERT_TRUE(spinUntil([&] { return editor_->text() == replaced; }, std::chrono::seconds(3)))
        << editor_->text();
    settle();
    buffer()->undo();
    settle();
    EXPECT_EQ(editor_->text(), source);
    EXPECT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()));
    EXPECT_FALSE(buffer()->get_can_undo());
    buffer()->redo();
    settle();
    EXPECT_EQ(editor_->text(), replaced);
    EXPECT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()));
}

TEST_F(LiveEditorTest, TheColumnIsCentredAndFollowsTheWidth) {
    editor_->setText(unicode::toUTF8(mixed));
    const int width = view().get_width();
    const int expected = static_cast<int>(LiveEditCycle::column.inset(width));
    EXPECT_EQ(view().get_left_margin(), expected);
    EXPECT_EQ(view().get_right_margin(), expected);
    EXPECT_EQ(view().get_top_margin(), 44);
    window_->set_default_size(700, 700);
    ASSERT_TRUE(spinUntil([&] { return view().get_width() < width; }));
    settle();
    EXPECT_EQ(view().get_left_margin(), 32);
}

TEST_F(LiveEditorTest, FindBarFindsAndRevealsHiddenMarkup) {
    editor_->setText("# Title\n\nSome **Bold** text\n\nmore bold here\n");
    caret(0);
    editor_->focusText();
    settle();
    ASSERT_FALSE(shown(14));
    FindBar& find = editor_->findBar();
    // Each key press, then the main loop until what it should do shows (the machine may be
    // busy with other tests).
    auto press = [&](const std::string& what, const std::function<bool()>& done) {
        EXPECT_TRUE(xdo(what));
        return spinUntil(done, std::chrono::seconds(5));
    };
    auto selects = [&](std::size_t location) {
        return [this, location] { return view().selection() == TextRange{location, 4}; };
    };
    ASSERT_TRUE(press("key --clearmodifiers ctrl+f", [&] {
        Gtk::Widget* focus = window_->get_focus();
        return find.isOpen() && focus && focus->is_ancestor(find.entry());
    }));
    spinFor(std::chrono::milliseconds(100));  // the Ctrl key's release
    // Case-insensitive, inside hidden markup: the caret moves there and the markers show.
    ASSERT_TRUE(press("type --delay 20 '**bo'", selects(14))) << find.entry().get_text();
    EXPECT_TRUE(shown(14));
    ASSERT_TRUE(press("key --clearmodifiers --delay 20 BackSpace BackSpace BackSpace BackSpace",
                      [&] { return find.entry().get_text().empty(); }));
    EXPECT_TRUE(press("type --delay 20 'bold'", selects(16)));
    EXPECT_TRUE(press("key --clearmodifiers Return", selects(34)));
    EXPECT_TRUE(press("key --clearmodifiers ctrl+g", selects(16)));  // wraps around
    EXPECT_TRUE(press("key --clearmodifiers shift+Return", selects(34)));
    EXPECT_TRUE(press("key --clearmodifiers ctrl+shift+g", selects(16)));
    EXPECT_TRUE(press("key --clearmodifiers Escape", [&] { return !find.isOpen(); }));
    EXPECT_TRUE(view().is_focus());  // the focus within the window (another may be active)
    EXPECT_EQ(editor_->text(), "# Title\n\nSome **Bold** text\n\nmore bold here\n");
}

TEST_F(LiveEditorTest, ThePaletteRestylesOnlyWhenItDiffers) {
    editor_->setText(unicode::toUTF8(mixed));
    const std::size_t restyles = view().cycle().restyles();
    const std::size_t tags = view().mirror().tagCount();
    editor_->setPalette(latte());
    EXPECT_EQ(view().cycle().restyles(), restyles);
    editor_->setPalette(AppTheme(AppTheme::midnight).palette());
    EXPECT_EQ(view().cycle().restyles(), restyles + 1);
    EXPECT_TRUE(tagcheck::buffersAgree(view().mirror(), view().storage()));
    // The old palette's tags are gone.
    EXPECT_EQ(static_cast<std::size_t>(buffer()->get_tag_table()->get_size()),
              view().mirror().tagCount());
    EXPECT_LE(view().mirror().tagCount(), tags + 2);
}

// Writes what the window shows to a PNG.
void savePicture(Gtk::Window& window, const std::string& path) {
    auto paintable = Gtk::WidgetPaintable::create(window);
    auto snapshot = Gtk::Snapshot::create();
    paintable->snapshot(snapshot, window.get_width(), window.get_height());
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    ASSERT_TRUE(node);
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
    gdk_texture_save_to_png(texture, path.c_str());
    g_object_unref(texture);
    gsk_render_node_unref(node);
}

// Not a check: writes what the editor shows with a selection, light and then dark, to
// TOLVA_SCREENSHOT and TOLVA_SCREENSHOT.dark.png when that is set.
TEST_F(LiveEditorTest, Screenshot) {
    const char* path = std::getenv("TOLVA_SCREENSHOT");
    if (!path) GTEST_SKIP();
    editor_->setText(unicode::toUTF8(mixed));
    selectRange(60, 120);
    spinFor(std::chrono::milliseconds(300));
    savePicture(*window_, path);
    editor_->setPalette(AppTheme(AppTheme::midnight).palette());
    selectRange(60, 120);
    spinFor(std::chrono::milliseconds(300));
    savePicture(*window_, std::string(path) + ".dark.png");
}

}  // namespace

int main(int argc, char** argv) { return tolva::testing::runDisplayTests(argc, argv); }
