// Typing and pasting over a selection in both editors with real key presses through the X
// server (xdotool): one undo gives back the replaced text exactly, one redo the new text.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/Gtk/CodeEditor.hpp"
#include "App/Editing/Gtk/LiveEditor.hpp"
#include "tests/Support/DisplayTestMain.hpp"
#include "tests/Support/MainLoopSpin.hpp"

// After every gtkmm header: X11 defines names that clash with them.
#include <gdk/x11/gdkx.h>
#undef None
#undef Bool

using namespace tolva;

namespace {

using tolva::testing::spinFor;
using tolva::testing::spinUntil;

// The test parameter: which of the two editors the fixture builds.
enum class Kind { live, code };

// Runs each test once per editor. SetUp builds the editor the parameter asks for and hides its
// type behind view_, text_ and setText_, so the test bodies are the same for both. Input goes
// through xdotool to the window's X id, and results are read with awaitText and from the buffer's
// undo state.
class TypedReplacementTest : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(900, 600);
        if (GetParam() == Kind::live) {
            auto* editor = Gtk::make_managed<LiveEditor>(AppTheme(AppTheme::latte).palette());
            view_ = &editor->textView();
            // The lambdas hold a plain pointer to a managed child of the window, so they are valid
            // only until TearDown destroys the window.
            text_ = [editor] { return editor->text(); };
            setText_ = [editor](const std::string& t) { editor->setText(t); };
            window_->set_child(*editor);
        } else {
            auto* editor = Gtk::make_managed<CodeEditor>();
            view_ = &editor->textView();
            text_ = [editor] { return editor->text(); };
            setText_ = [editor](const std::string& t) { editor->setText(t); };
            window_->set_child(*editor);
        }
        window_->present();
        // The X id below needs a realized window, and focus and typing need a mapped view, so the
        // loop runs until the view has been laid out.
        ASSERT_TRUE(spinUntil([&] { return view_->get_width() > 0 && view_->get_mapped(); }));
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_->gobj()));
        ASSERT_TRUE(GDK_IS_X11_SURFACE(surface)) << "the test needs an X display";
        xid_ = std::to_string(gdk_x11_surface_get_xid(surface));
        view_->grab_focus();
        spinFor(std::chrono::milliseconds(200));
    }
    void TearDown() override {
        window_->destroy();
        window_.reset();
        spinFor(std::chrono::milliseconds(50));
    }

    Glib::RefPtr<Gtk::TextBuffer> buffer() { return view_->get_buffer(); }
    // `caret` counts buffer characters. It is placed only after the loop has run on the new text,
    // so that work started by setting the text cannot move it afterwards.
    void load(const std::string& text, int caret) {
        setText_(text);
        spinFor(std::chrono::milliseconds(100));
        buffer()->place_cursor(buffer()->get_iter_at_offset(caret));
        spinFor(std::chrono::milliseconds(100));
    }
    void xdotool(const std::string& arguments) {
        // Each command first gives the window the X focus and waits for it, because the keys go to
        // whichever window holds it.
        const std::string command = "xdotool windowfocus --sync " + xid_ + " " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        settle();
    }
    void key(const std::string& keys) { xdotool("key --clearmodifiers " + keys); }
    void type(const std::string& text) {
        // The text stands in single quotes for the shell, so it must not contain one itself. The
        // delay spaces the key presses 40 ms apart.
        xdotool("type --clearmodifiers --delay 40 '" + text + "'");
    }
    void settle() {
        // The round trip makes sure the server has processed what was sent before the main loop is
        // run. The loop then spins until nothing is pending, with a pause on either side for
        // events still arriving and for idle work they set off.
        gdk_display_sync(gdk_display_get_default());
        spinFor(std::chrono::milliseconds(60));
        spinUntil([] { return !g_main_context_pending(nullptr); });
        spinFor(std::chrono::milliseconds(60));
    }
    // The text once it reads `expected`, or what it reads after a few seconds.
    std::string awaitText(const std::string& expected) {
        spinUntil([&] { return text_() == expected; });
        return text_();
    }

    std::unique_ptr<Gtk::Window> window_;
    Gtk::TextView* view_ = nullptr;
    std::function<std::string()> text_;
    std::function<void(const std::string&)> setText_;
    std::string xid_;
};

// Offset 10, where the tests put the caret, is just behind "words". Ctrl+Shift+Left from there
// selects characters 5 to 9, the whole word.
const std::string source = "Some words here\nand a second line\n";

TEST_P(TypedReplacementTest, TypingOverASelectionIsOneUndoStep) {
    struct Case {
        const char* name;
        int caret;
        const char* select;
        const char* typed;
        std::string replaced;
    };
    // In the last row the first Ctrl+Shift+Right reaches the end of "here" and the second the end
    // of "and" on the next line, so the line break is part of what "xy" replaces and the two lines
    // become one.
    const Case cases[] = {
        {"a word", 10, "shift+ctrl+Left", "ONE", "Some ONE here\nand a second line\n"},
        {"one character", 10, "shift+Left", "ONE", "Some wordONE here\nand a second line\n"},
        {"across the line end", 10, "shift+ctrl+Right shift+ctrl+Right", "xy",
         "Some wordsxy a second line\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(source, c.caret);
        key(c.select);
        type(c.typed);
        ASSERT_EQ(awaitText(c.replaced), c.replaced);
        // The second round shows that a step that was undone and redone is still whole and can be
        // undone again.
        for (int round = 0; round < 2; ++round) {
            key("ctrl+z");
            EXPECT_EQ(awaitText(source), source) << "undo " << round;
            // Nothing may be left: removing the selection and typing all the letters count as one
            // step, and load() adds none of its own, even after an earlier row.
            EXPECT_FALSE(buffer()->get_can_undo()) << "a step left after undo " << round;
            key("ctrl+shift+z");
            EXPECT_EQ(awaitText(c.replaced), c.replaced) << "redo " << round;
        }
    }
}

// Typing goes on after the replacement: the history keeps its own word steps, and the step
// that takes away the first word also gives back the selection.
TEST_P(TypedReplacementTest, TypingOnAfterAReplacementUndoesWordByWord) {
    load(source, 10);
    key("shift+ctrl+Left");
    type("ONE TWO");
    const std::string two = "Some ONE TWO here\nand a second line\n";
    const std::string one = "Some ONE here\nand a second line\n";
    ASSERT_EQ(awaitText(two), two);
    // The first undo takes away only " TWO". The second removes "ONE" and restores "words"
    // together, after which the history is empty.
    key("ctrl+z");
    EXPECT_EQ(awaitText(one), one);
    key("ctrl+z");
    EXPECT_EQ(awaitText(source), source);
    EXPECT_FALSE(buffer()->get_can_undo());
    key("ctrl+shift+z");
    EXPECT_EQ(awaitText(one), one);
    key("ctrl+shift+z");
    EXPECT_EQ(awaitText(two), two);
    // An edit elsewhere after it is its own step before the replacement's.
    buffer()->place_cursor(buffer()->end());
    // Typed at the very end of the buffer, away from the replacement, so one undo must remove the
    // "z" and leave both typed words alone.
    type("z");
    key("ctrl+z");
    EXPECT_EQ(awaitText(two), two);
}

// Deleting a selection and then typing are two steps, as the user made them.
TEST_P(TypedReplacementTest, DeletingThenTypingStaysTwoSteps) {
    load(source, 10);
    key("shift+ctrl+Left");
    key("Delete");
    type("ONE");
    const std::string replaced = "Some ONE here\nand a second line\n";
    ASSERT_EQ(awaitText(replaced), replaced);
    key("ctrl+z");
    // The spaces on both sides of the deleted word remain, hence two in a row. This state between
    // the two steps is what must not be lost by merging them.
    EXPECT_EQ(awaitText("Some  here\nand a second line\n"), "Some  here\nand a second line\n");
    key("ctrl+z");
    EXPECT_EQ(awaitText(source), source);
}

TEST_P(TypedReplacementTest, PastingOverASelectionIsOneUndoStep) {
    load(source, 10);
    view_->get_clipboard()->set_text("two\nlines");
    // Lets the new clipboard content be announced to the display before Ctrl+V asks for it.
    settle();
    key("shift+ctrl+Left");
    key("ctrl+v");
    const std::string replaced = "Some two\nlines here\nand a second line\n";
    // The pasted text has a line break in it, so the replacement must stay one step even when it
    // spans lines. Pasting finishes asynchronously in GTK, which is why the text is awaited.
    ASSERT_EQ(awaitText(replaced), replaced);
    key("ctrl+z");
    EXPECT_EQ(awaitText(source), source);
    EXPECT_FALSE(buffer()->get_can_undo());
    key("ctrl+shift+z");
    EXPECT_EQ(awaitText(replaced), replaced);
}

INSTANTIATE_TEST_SUITE_P(BothEditors, TypedReplacementTest,
                         ::testing::Values(Kind::live, Kind::code), [](const auto& info) {
                             // Gives the instances readable names in place of gtest's running
                             // numbers; such names must be unique and free of spaces.
                             return info.param == Kind::live ? "live" : "code";
                         });

}  // namespace

int main(int argc, char** argv) { return tolva::testing::runDisplayTests(argc, argv); }
