// The live editor's mouse and keys on the real widget under a display server: clicks and key
// presses go through the X server (xdotool), the results are read back from the text, the
// selection, the undo history and the link launcher's record.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/EditorAttributes.hpp"
#include "App/Editing/Gtk/LiveEditor.hpp"
#include "App/Editing/Gtk/LiveViewDecorations.hpp"
#include "App/Editing/Gtk/TextViewGeometry.hpp"
#include "App/Editing/LiveDecorations.hpp"
#include "App/Editing/LiveInput.hpp"
#include "Platform/ExternalLink.hpp"
#include "Platform/Unicode.hpp"
#include "tests/Support/DisplayTestMain.hpp"
#include "tests/Support/MainLoopSpin.hpp"

// After every gtkmm header: X11 defines names that clash with them (and with the tests).
#include <gdk/x11/gdkx.h>
#undef None
#undef Bool
#undef KeyPress

using namespace tolva;

namespace {

using tolva::testing::spinFor;
using tolva::testing::spinUntil;

// Checks the translation from GDK key values and modifier state to KeyPress, the form the editor's
// key handling works on. keyPress is static, so no window is needed. Two rows give backtab because
// X reports Shift+Tab as ISO_Left_Tab, while a plain Tab with the Shift bit has to mean the same
// thing.
TEST(LiveViewInput, GdkKeysAsTheRoutingSeesThem) {
    using Key = KeyPress::Key;
    struct Case {
        const char* name;
        guint keyval;
        GdkModifierType state;
        Key key;
        // Zero for keys that are not letters. Letters are expected in lower case whatever Shift or
        // Caps Lock did to the keyval: GDK_KEY_B with Caps Lock still gives U'b', and the lock is
        // reported among the modifiers.
        char32_t letter;
        // KeyPress bits, not GDK masks. State bits without a KeyPress counterpart must be dropped,
        // so Ctrl with mouse button 1 held compares equal to plain control.
        unsigned modifiers;
    };
    // Combining GDK flags with | yields an integer in C++, which does not convert back to the enum
    // by itself; the same goes for a literal 0.
    const auto mods = [](unsigned m) { return static_cast<GdkModifierType>(m); };
    const Case cases[] = {
        {"Return", GDK_KEY_Return, mods(0), Key::enter, 0, 0},
        {"keypad Enter", GDK_KEY_KP_Enter, mods(0), Key::enter, 0, 0},
        {"Tab", GDK_KEY_Tab, mods(0), Key::tab, 0, 0},
        {"Shift+Tab as GDK sends it", GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, Key::backtab, 0,
         KeyPress::shift},
        {"Tab with Shift", GDK_KEY_Tab, GDK_SHIFT_MASK, Key::backtab, 0, KeyPress::shift},
        {"Ctrl+B", GDK_KEY_b, GDK_CONTROL_MASK, Key::letter, U'b', KeyPress::control},
        {"Ctrl+B with Caps Lock", GDK_KEY_B, mods(GDK_CONTROL_MASK | GDK_LOCK_MASK), Key::letter,
         U'b', KeyPress::control | KeyPress::capsLock},
        {"Ctrl+Shift+I", GDK_KEY_I, mods(GDK_CONTROL_MASK | GDK_SHIFT_MASK), Key::letter, U'i',
         KeyPress::control | KeyPress::shift},
        {"Super+Alt+I", GDK_KEY_i, mods(GDK_SUPER_MASK | GDK_ALT_MASK), Key::letter, U'i',
         KeyPress::super | KeyPress::alt},
        {"a held mouse button is no modifier", GDK_KEY_b, mods(GDK_CONTROL_MASK | GDK_BUTTON1_MASK),
         Key::letter, U'b', KeyPress::control},
        {"Escape", GDK_KEY_Escape, mods(0), Key::other, 0, 0},
    };
    for (const Case& c : cases) {
        const KeyPress press = LiveViewInput::keyPress(c.keyval, c.state);
        // Non-fatal checks tagged with the row's name, so one wrong row does not hide the others.
        EXPECT_EQ(press.key, c.key) << c.name;
        EXPECT_EQ(press.letter, c.letter) << c.name;
        EXPECT_EQ(press.modifiers, c.modifiers) << c.name;
    }
}

// Puts a LiveEditor and an Entry in a real window for each test. Tests load() a text, act through
// click() or key(), which end in settle(), and then read text(), the selection, the undo state or
// input().lastStepName(). Offsets are UTF-16 units of the model's string, except where a buffer
// iterator is used directly.
class LiveViewInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = std::make_unique<Gtk::Window>();
        window_->set_title("live view input test");
        window_->set_default_size(900, 600);
        editor_ = Gtk::make_managed<LiveEditor>(AppTheme(AppTheme::latte).palette());
        editor_->set_vexpand(true);
        entry_ = Gtk::make_managed<Gtk::Entry>();
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        box->append(*editor_);
        box->append(*entry_);
        window_->set_child(*box);
        window_->present();
        // Clicks are computed from the widget's geometry, so nothing may go on before it is mapped
        // and has a width. A fatal failure here makes gtest skip the test body, though TearDown
        // still runs.
        ASSERT_TRUE(spinUntil([&] { return view().get_width() > 0 && view().get_mapped(); }));
        // The native surface exists only once the window is realized, so this has to come after
        // present() and the wait.
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_->gobj()));
        ASSERT_TRUE(GDK_IS_X11_SURFACE(surface)) << "the test needs an X display";
        xid_ = std::to_string(gdk_x11_surface_get_xid(surface));
        // Key presses are sent to the window as a whole; GTK hands them to its focus widget, so
        // the text must have the focus before a test calls key().
        editor_->focusText();
        spinFor(std::chrono::milliseconds(200));
    }
    void TearDown() override {
        // Destroying the window also ends the managed editor and entry, so editor_ and entry_ must
        // not be used after this. The short spin lets the loop finish the teardown before the next
        // test opens its own window.
        window_->destroy();
        window_.reset();
        spinFor(std::chrono::milliseconds(50));
    }

    LiveTextView& view() { return editor_->textView(); }
    Glib::RefPtr<Gtk::TextBuffer> buffer() { return view().get_buffer(); }
    // The model's text rather than the buffer's, so a test that reads it also sees whether the
    // edit reached the model.
    std::u16string text() { return view().storage().string(); }
    LiveViewInput& input() { return view().decorations().input(); }

    void load(std::u16string_view markdown, std::size_t caret) {
        view().setMarkdown(markdown);
        // A range of length zero is a bare caret. The spin after it gives the view time to lay out
        // the new text, which the box and character positions used by click() depend on.
        view().select(TextRange{caret, 0});
        spinFor(std::chrono::milliseconds(150));
    }

    // Where a point of the buffer lies in the window's X surface.
    std::pair<int, int> onScreen(Point buffer) {
        // Three steps: buffer to text view widget, which accounts for scrolling; widget to window;
        // then the surface transform, since the window's content may start some way inside its X
        // surface, for example behind a client-side shadow.
        const Point widget = TextViewGeometry(view().decorations()).toWidget(buffer);
        double x = 0;
        double y = 0;
        gtk_widget_translate_coordinates(GTK_WIDGET(view().gobj()), GTK_WIDGET(window_->gobj()),
                                         widget.x, widget.y, &x, &y);
        double sx = 0;
        double sy = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(window_->gobj()), &sx, &sy);
        return {static_cast<int>(x + sx), static_cast<int>(y + sy)};
    }

    void xdotool(const std::string& arguments) {
        const std::string command = "xdotool " + arguments;
        // A fatal assertion in a helper returns from the helper only, so the test goes on after a
        // failed command and its later checks fail as well.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // A click at a point of the buffer, with the keys of `modifiers` held ("ctrl").
    void click(Point buffer, const std::string& modifiers = {}) {
        const auto [x, y] = onScreen(buffer);
        std::string args =
            "mousemove --window " + xid_ + " " + std::to_string(x) + " " + std::to_string(y) + " ";
        // Press, click and release go into one xdotool call, in this order, so that the modifier
        // is down during the click and is not left held for later input. With "ctrl" the call ends
        // in "keydown ctrl click 1 keyup ctrl".
        if (!modifiers.empty()) args += "keydown " + modifiers + " ";
        args += "click 1";
        if (!modifiers.empty()) args += " keyup " + modifiers;
        xdotool(args);
        settle();
    }
    void key(const std::string& keys) {
        // The X focus is set first on every call, and --sync waits until it has arrived, as the
        // keys go to whichever window has it. Several keys may be given, separated by spaces: "t y
        // p e" is four presses.
        xdotool("windowfocus --sync " + xid_ + " key --clearmodifiers " + keys);
        settle();
    }
    // Waits until the events the X server made for the window have been handled: a round
    // trip to the server, then the main loop until it has nothing left, then a little more
    // for the idle work they started.
    void settle() {
        gdk_display_sync(gdk_display_get_default());
        spinFor(std::chrono::milliseconds(60));
        spinUntil([] { return !g_main_context_pending(nullptr); });
        spinFor(std::chrono::milliseconds(60));
    }
    // The text once it reads `expected`, or what it reads after a few seconds.
    std::u16string awaitText(const std::u16string& expected) {
        // The result of the wait is ignored on purpose: after a timeout the caller's comparison
        // fails and shows the text that was really there.
        spinUntil([&] { return text() == expected; }, std::chrono::seconds(3));
        return text();
    }

    // The middle of the task box on the line that holds `at`.
    Point boxCentre(std::size_t at) {
        const TextViewGeometry geometry(view().decorations());
        // `at` must be the offset of the opening bracket, since the three units from it are taken
        // as the whole "[ ]". The drawn box is then derived from that area and the body font, so
        // the click aims at what is painted, not at the glyphs.
        const auto glyphs = geometry.glyphBox(TextRange{at, 3});
        EXPECT_TRUE(glyphs);
        const Rect box = LiveDecorations::boxRect(*glyphs, geometry.bodyFont());
        return Point{box.midX(), box.midY()};
    }
    Point characterCentre(std::size_t at) {
        const auto box = TextViewGeometry(view().decorations()).characterBox(at);
        EXPECT_TRUE(box);
        return Point{box->midX(), box->midY()};
    }

    // The window owns everything below it; the two raw pointers are managed children and live as
    // long as it does.
    std::unique_ptr<Gtk::Window> window_;
    LiveEditor* editor_ = nullptr;
    Gtk::Entry* entry_ = nullptr;  // another focus target of the window
    std::string xid_;
};

TEST_F(LiveViewInputTest, ClickOnATaskBoxTogglesItAsOneStepAndLeavesTheSelection) {
    load(u"Tasks\n\n- [ ] first\n- [X] second\n", 2);
    // The first argument becomes the caret and the second the other end, so this selection has its
    // caret at 3 and starts at 1. A click handled by the text view would collapse it.
    buffer()->select_range(view().mirror().iterAt(3), view().mirror().iterAt(1));  // "ask"
    spinFor(std::chrono::milliseconds(50));
    const TextRange selected = view().selection();

    click(boxCentre(9));
    EXPECT_EQ(awaitText(u"Tasks\n\n- [x] first\n- [X] second\n"),
              u"Tasks\n\n- [x] first\n- [X] second\n");
    EXPECT_EQ(view().selection(), selected);  // the caret did not move
    EXPECT_EQ(input().lastStepName(), "Toggle Task");

    // Offset 21 still points at the second bracket, because a toggle replaces one character by one
    // and moves nothing behind it.
    click(boxCentre(21));  // "[X]" turns empty too
    EXPECT_EQ(awaitText(u"Tasks\n\n- [x] first\n- [ ] second\n"),
              u"Tasks\n\n- [x] first\n- [ ] second\n");

    click(boxCentre(9));
    EXPECT_EQ(awaitText(u"Tasks\n\n- [ ] first\n- [ ] second\n"),
              u"Tasks\n\n- [ ] first\n- [ ] second\n");

    // Each toggle is one step of the history.
    buffer()->undo();
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(text(), u"Tasks\n\n- [x] first\n- [ ] second\n");
    buffer()->undo();
    spinFor(std::chrono::milliseconds(50));
    // The undo brings back the capital X that was there, not the lower-case x that a toggle
    // writes.
    EXPECT_EQ(text(), u"Tasks\n\n- [x] first\n- [X] second\n");
}

TEST_F(LiveViewInputTest, TaskToggleNeverJoinsTheTypingBeforeIt) {
    load(u"- [ ] task\n", 10);
    // Offset 10 is the end of "task", so the four letters join that word and form fresh typing
    // right before the toggle.
    key("t y p e");
    ASSERT_EQ(awaitText(u"- [ ] tasktype\n"), u"- [ ] tasktype\n");
    click(boxCentre(2));
    ASSERT_EQ(awaitText(u"- [x] tasktype\n"), u"- [x] tasktype\n");
    key("ctrl+z");
    EXPECT_EQ(awaitText(u"- [ ] tasktype\n"), u"- [ ] tasktype\n");
}

TEST_F(LiveViewInputTest, AViewThatIsNotEditableRefusesEveryStep) {
    load(u"- [ ] task\n", 10);
    view().set_editable(false);
    click(boxCentre(2));
    key("ctrl+b");
    EXPECT_EQ(text(), u"- [ ] task\n");
    EXPECT_EQ(input().lastStepName(), "");
    // Also relies on load() leaving nothing to undo; otherwise this would fail without any step
    // having been made.
    EXPECT_FALSE(buffer()->get_can_undo());
}

TEST_F(LiveViewInputTest, ClickBesideATaskBoxIsTheTextViews) {
    load(u"- [ ] task and more words\n", 0);
    click(characterCentre(20));  // on "more"
    EXPECT_EQ(text(), u"- [ ] task and more words\n");
    // The caret started at 0, so finding it at 20 shows that the click reached the text view.
    EXPECT_EQ(view().selection(), (TextRange{20, 0}));
}

TEST_F(LiveViewInputTest, CtrlClickOpensOnlySafeLinksThroughTheLauncher) {
    load(u"Go [home](https://example.com/a?b) or [run](javascript:alert(1)) now\n", 0);
    // Has to exist before the first click, so that a link opened by that click is found in uris().
    ExternalLink::Recording launched;

    click(characterCentre(5), "ctrl");  // on "home"
    spinUntil([&] { return !launched.uris().empty(); }, std::chrono::seconds(3));
    EXPECT_EQ(launched.uris(), std::vector<std::string>{"https://example.com/a?b"});

    // A click without Ctrl only places the caret.
    click(characterCentre(6));
    EXPECT_EQ(launched.uris().size(), 1u);

    // A javascript link opens nothing: the click goes on to the text view, which places the
    // caret there.
    click(characterCentre(39), "ctrl");  // on "run"
    EXPECT_EQ(launched.uris().size(), 1u);
    EXPECT_EQ(view().selection().length, 0u);
    // The plain click was on character 6, so a caret elsewhere shows that the Ctrl+click on "run"
    // was passed on and moved it.
    EXPECT_NE(view().selection().location, 6u);
}

TEST_F(LiveViewInputTest, EditingKeysAreOneUndoStepEach) {
    struct Case {
        const char* name;
        std::u16string text;
        std::size_t caret;
        std::string keys;
        std::u16string after;
        // The name the input reports for the step; the rows for Return expect none, and both Tab
        // directions share "Indent".
        std::string step;
    };
    const Case cases[] = {
        {"Return continues a list item", u"- one\n", 5, "Return", u"- one\n- \n", ""},
        {"Return continues a quote", u"> one\n", 5, "Return", u"> one\n> \n", ""},
        {"Tab indents a list item", u"- a\n- b\n", 7, "Tab", u"- a\n    - b\n", "Indent"},
        {"Shift+Tab outdents it", u"- a\n    - b\n", 11, "shift+Tab", u"- a\n- b\n", "Indent"},
        {"Ctrl+B wraps an empty selection", u"ab\n", 1, "ctrl+b", u"a****b\n", "Bold"},
        {"Ctrl+I", u"ab\n", 1, "ctrl+i", u"a**b\n", "Italic"},
    };
    for (const Case& c : cases) {
        load(c.text, c.caret);
        key(c.keys);
        EXPECT_EQ(unicode::toUTF8(awaitText(c.after)), unicode::toUTF8(c.after)) << c.name;
        EXPECT_EQ(input().lastStepName(), c.step) << c.name;
        // A single undo must restore the loaded text exactly. For Return in a list that covers the
        // new line and its "- " together.
        key("ctrl+z");
        EXPECT_EQ(unicode::toUTF8(awaitText(c.text)), unicode::toUTF8(c.text))
            << c.name << ", undone";
    }
}

TEST_F(LiveViewInputTest, CtrlBTwiceRemovesWhatItAdded) {
    load(u"ab\n", 1);
    key("ctrl+b");
    EXPECT_EQ(awaitText(u"a****b\n"), u"a****b\n");
    // The caret was at 1 and two asterisks went in before it, which makes 3. The second Ctrl+B
    // depends on this position to find the empty pair and take it away instead of nesting another.
    EXPECT_EQ(view().selection(), (TextRange{3, 0}));  // between the markers
    key("ctrl+b");
    EXPECT_EQ(awaitText(u"ab\n"), u"ab\n");
}

// The counterpart of the previous table: in code the list rules do not apply, so Return adds a
// bare line break and Tab a tab character, although the line reads "- a".
TEST_F(LiveViewInputTest, KeysTheAssistsLeaveToTheTextView) {
    struct Case {
        const char* name;
        std::u16string text;
        std::size_t caret;
        std::string keys;
        std::u16string after;
    };
    const Case cases[] = {
        {"Return in code, on a line like a list item", u"```\n- a\n```\n", 7, "Return",
         u"```\n- a\n\n```\n"},
        {"Tab in code", u"```\n- a\n```\n", 7, "Tab", u"```\n- a\t\n```\n"},
        {"Return in a paragraph", u"plain\n", 5, "Return", u"plain\n\n"},
        {"Ctrl+Shift+B", u"ab\n", 1, "ctrl+shift+b", u"ab\n"},
    };
    for (const Case& c : cases) {
        load(c.text, c.caret);
        key(c.keys);
        // Where the expected text equals the loaded one, as for Ctrl+Shift+B, awaitText returns at
        // once; it is the settling inside key() that gives a wrong edit time to show.
        EXPECT_EQ(unicode::toUTF8(awaitText(c.after)), unicode::toUTF8(c.after)) << c.name;
    }
}

TEST_F(LiveViewInputTest, KeysAreNotTakenWhileAnotherWidgetHasTheFocus) {
    load(u"- a\n", 3);
    entry_->grab_focus();
    spinFor(std::chrono::milliseconds(100));
    ASSERT_FALSE(view().is_focus());
    // key() focuses the X window, not a widget inside it, so the entry keeps the GTK focus and
    // receives these presses.
    key("ctrl+b");
    key("Return");
    EXPECT_EQ(text(), u"- a\n");
    EXPECT_EQ(input().lastStepName(), "");
}

}  // namespace

// Uses the display test runner in place of the usual gtest main, as the fixture opens real
// windows.
int main(int argc, char** argv) { return tolva::testing::runDisplayTests(argc, argv); }
