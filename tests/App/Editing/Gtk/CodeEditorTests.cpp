// The code editor driven through its real text view: after typing, deleting, undo and redo the
// buffer's tags show exactly the styled text, and the styled text is what styling the whole
// text gives; an edit re-tags only its own lines; a preedit defers the restyle; the text
// column is centred.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/Gtk/CodeEditor.hpp"
#include "App/Editing/Gtk/LiveEditor.hpp"
#include "Platform/Unicode.hpp"
#include "TagCheck.hpp"
#include "tests/Support/DisplayTestMain.hpp"

using namespace tolva;

namespace {

// Runs the main loop until `done` holds or two seconds pass.
bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        if (!g_main_context_pending(nullptr)) g_usleep(1000);
    }
    return true;
}

// Runs what the main loop has pending: the editor styles a new text, palette or fonts there.
void settle() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

const FontSettings testFonts{TextFont::system, CodeFont::sfMono, 16};

// The editor in a shown window, with the system faces so that no font lookup is needed.
struct Shown {
    Shown() {
        window.set_default_size(900, 600);
        window.set_child(editor);
        editor.setFonts(testFonts);
        window.present();
        runUntil([&] { return editor.textView().get_width() > 0; });
    }
    ~Shown() { window.destroy(); }

    void load(const char* text) {
        editor.setText(text);
        settle();
    }
    Glib::RefPtr<Gtk::TextBuffer> buffer() { return editor.textView().get_buffer(); }
    // A keybinding signal of the view, as a key press emits it.
    void key(const char* signal) { g_signal_emit_by_name(editor.textView().gobj(), signal); }
    void type(const char* text) {
        g_signal_emit_by_name(editor.textView().gobj(), "insert-at-cursor", text);
    }
    // Typing with a selection: the selection is replaced, in one user action.
    void typeOver(const char* text) {
        buffer()->begin_user_action();
        buffer()->erase_selection(true, true);
        buffer()->insert_interactive_at_cursor(text, true);
        buffer()->end_user_action();
    }
    void caret(std::size_t utf16) { buffer()->place_cursor(editor.tagMirror().iterAt(utf16)); }

    Gtk::Window window;
    CodeEditor editor;
};

// The buffer shows the styled text, and the styled text equals a whole restyle of it.
::testing::AssertionResult showsWholeStyling(CodeEditor& editor, const Palette& palette) {
    const AttributedText& model = editor.styledText();
    if (auto agree = tagcheck::buffersAgree(editor.tagMirror(), model); !agree) return agree;
    AttributedText whole{model.string()};
    MarkdownStyler().apply(whole, palette, testFonts);
    const TextRange all{0, model.length()};
    if (!(model.attributeRuns(all) == whole.attributeRuns(all))) {
        return ::testing::AssertionFailure()
               << "styled text differs from a whole restyle of " << unicode::toUTF8(model.string());
    }
    return ::testing::AssertionSuccess();
}

const Palette& latte() { return AppTheme(AppTheme::latte).palette(); }

const char* const sample =
    "# Title\n"
    "Some **bold**, *it* and `code` with [a link](u) and $x$.\n"
    "```\n"
    "**not bold** \xF0\x9F\x98\x80 inside\n"
    "```\n"
    "| a | b |\n"
    "|---|---|\n"
    "> quote ~~gone~~\n";

TEST(CodeEditor, EditsKeepTheTagsEqualToWholeStyling) {
    Shown shown;
    int changes = 0;
    shown.editor.signalTextChanged().connect([&] { ++changes; });
    shown.load(sample);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));

    struct Step {
        const char* name;
        std::function<void()> act;
        const char* expectedStart;  // the text's first bytes afterwards
    };
    const Step steps[] = {
        {"type into a heading",
         [&] {
             shown.caret(2);
             shown.type("Big ");
         },
         "# Big Title\n"},
        {"open a fence above the others",
         [&] {
             shown.caret(0);
             shown.type("```\n");
         },
         "```\n# Big"},
        {"delete it again with backspace",
         [&] {
             shown.caret(4);
             for (int i = 0; i < 4; ++i) shown.key("backspace");
         },
         "# Big Title\n"},
        {"type over a selection",
         [&] {
             const auto& mirror = shown.editor.tagMirror();
             shown.buffer()->select_range(mirror.iterAt(0), mirror.iterAt(6));
             shown.typeOver("## ");
         },
         "## Title\n"},
        {"type an emoji before the fence",
         [&] {
             shown.caret(unicode::fromUTF8(shown.editor.text()).find(u"```"));
             shown.type("\xF0\x9F\x98\x80 ");
         },
         "## Title\n"},
        {"delete a word forwards",
         [&] {
             shown.caret(3);
             g_signal_emit_by_name(shown.editor.textView().gobj(), "delete-from-cursor",
                                   GTK_DELETE_WORD_ENDS, 1);
         },
         "## \n"},
    };
    int expectedChanges = 0;
    for (const Step& step : steps) {
        step.act();
        ++expectedChanges;
        EXPECT_TRUE(showsWholeStyling(shown.editor, latte())) << step.name;
        EXPECT_EQ(shown.editor.text().rfind(step.expectedStart, 0), 0u)
            << step.name << ": " << shown.editor.text();
        EXPECT_GE(changes, expectedChanges) << step.name;
        expectedChanges = changes;
    }
}

TEST(CodeEditor, UndoAndRedoGoThroughTheBuffer) {
    Shown shown;
    shown.load(sample);
    EXPECT_FALSE(shown.buffer()->get_can_undo());  // the loaded text is not undoable

    shown.caret(0);
    shown.type("```");
    shown.type("\n");
    ASSERT_EQ(shown.editor.text().rfind("```\n# Title", 0), 0u);
    EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));

    while (shown.buffer()->get_can_undo()) {
        shown.buffer()->undo();
        EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));
    }
    EXPECT_EQ(shown.editor.text(), sample);
    while (shown.buffer()->get_can_redo()) {
        shown.buffer()->redo();
        EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));
    }
    EXPECT_EQ(shown.editor.text().rfind("```\n# Title", 0), 0u);
    // The undo action of the view, as Ctrl+Z reaches it.
    shown.editor.textView().activate_action("text.undo");
    EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));
    EXPECT_NE(shown.editor.text().rfind("```\n# Title", 0), 0u);
}

// A paste over a selection goes through the view's own paste (as Ctrl+V does): one undo step
// gives back the selected text exactly, one redo the pasted text.
TEST(CodeEditor, APasteOverASelectionIsOneUndoStep) {
    Shown shown;
    shown.load(sample);
    const std::string pasted = "two\n> lines *here*";
    shown.editor.textView().get_clipboard()->set_text(pasted);
    shown.buffer()->select_range(shown.editor.tagMirror().iterAt(2),
                                 shown.editor.tagMirror().iterAt(7));
    g_signal_emit_by_name(shown.editor.textView().gobj(), "paste-clipboard");
    std::string replaced = sample;
    replaced.replace(2, 5, pasted);
    ASSERT_TRUE(runUntil([&] { return shown.editor.text() == replaced; })) << shown.editor.text();
    EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));
    shown.buffer()->undo();
    EXPECT_EQ(shown.editor.text(), sample);
    EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));
    EXPECT_FALSE(shown.buffer()->get_can_undo());
    shown.buffer()->redo();
    EXPECT_EQ(shown.editor.text(), replaced);
    EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));
}

// One keystroke in a long text touches the tags of its own line only.
TEST(CodeEditor, AKeystrokeRetagsItsLineOnly) {
    Shown shown;
    std::string text;
    for (int i = 0; i < 400; ++i) text += "Line with **bold** and `code` and [a](b).\n";
    shown.load(text.c_str());
    int tagChanges = 0;
    shown.buffer()->signal_apply_tag().connect(
        [&](const auto&, const auto&, const auto&) { ++tagChanges; }, true);
    shown.buffer()->signal_remove_tag().connect(
        [&](const auto&, const auto&, const auto&) { ++tagChanges; }, true);
    shown.caret(text.size() / 2 + 12);
    shown.type("*");
    EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));
    EXPECT_GT(tagChanges, 0);
    EXPECT_LT(tagChanges, 30);
}

TEST(CodeEditor, SetTextKeepsTheCaretOrEndsIt) {
    Shown shown;
    int changes = 0;
    shown.editor.signalTextChanged().connect([&] { ++changes; });
    struct Case {
        const char* name;
        const char* text;
        std::size_t caretBefore;
        std::size_t caretAfter;
    };
    const Case cases[] = {
        {"longer text", "0123456789 more", 4, 4},
        {"shorter text", "01", 9, 2},
        {"empty text", "", 1, 0},
    };
    for (const Case& c : cases) {
        shown.load("0123456789");
        shown.caret(c.caretBefore);
        shown.load(c.text);
        const auto insert = shown.buffer()->get_insert()->get_iter();
        EXPECT_EQ(shown.editor.tagMirror().offsetOf(insert), c.caretAfter) << c.name;
        EXPECT_EQ(shown.editor.text(), c.text) << c.name;
        EXPECT_TRUE(showsWholeStyling(shown.editor, latte())) << c.name;
    }
    EXPECT_EQ(changes, 0);
}

// A new text is styled on the main loop; an edit that comes first styles all of it at once.
TEST(CodeEditor, AnEditBeforeTheNewTextIsStyledStylesItAll) {
    Shown shown;
    shown.editor.setText(sample);
    shown.editor.setPalette(AppTheme(AppTheme::forest).palette());
    shown.caret(2);
    shown.type("x");
    EXPECT_TRUE(showsWholeStyling(shown.editor, AppTheme(AppTheme::forest).palette()));
}

// While an input method shows a preedit nothing is restyled; the text still follows every
// commit, and the end of the composition restyles what changed meanwhile.
TEST(CodeEditor, PreeditDefersTheRestyle) {
    Shown shown;
    shown.load("**a* x");
    int changes = 0;
    shown.editor.signalTextChanged().connect([&] { ++changes; });
    GtkTextView* view = shown.editor.textView().gobj();
    g_signal_emit_by_name(view, "preedit-changed", "\xE3\x81\x8B");
    shown.caret(4);
    shown.type("*");
    EXPECT_EQ(shown.editor.text(), "**a** x");
    EXPECT_EQ(changes, 1);
    // Not restyled: the new star and the old ones keep their previous look.
    EXPECT_NE(shown.editor.styledText().value(key::font, 2)->weight, 700);
    g_signal_emit_by_name(view, "preedit-changed", "");
    EXPECT_EQ(shown.editor.styledText().value(key::font, 2)->weight, 700);
    EXPECT_TRUE(showsWholeStyling(shown.editor, latte()));
}

TEST(CodeEditor, PaletteAndFontsRestyleOnlyWhenTheyDiffer) {
    Shown shown;
    shown.load(sample);
    int tagChanges = 0;
    shown.buffer()->signal_apply_tag().connect(
        [&](const auto&, const auto&, const auto&) { ++tagChanges; }, true);
    shown.editor.setPalette(latte());
    shown.editor.setFonts(testFonts);
    settle();
    EXPECT_EQ(tagChanges, 0);

    const Palette& dark = AppTheme(AppTheme::midnight).palette();
    shown.editor.setPalette(dark);
    settle();
    EXPECT_GT(tagChanges, 0);
    EXPECT_TRUE(showsWholeStyling(shown.editor, dark));
    const std::size_t tags = shown.editor.tagMirror().tagCount();
    EXPECT_EQ(shown.buffer()->get_tag_table()->get_size(), static_cast<int>(tags));
}

// The find bar searches the source as it stands, markup and all, ignoring case, wrapping
// around; closing it gives the focus back to the text.
TEST(CodeEditor, FindBarSelectsMatchesInTheSource) {
    Shown shown;
    shown.load("Some **Bold** text\nmore **bold**\n");
    FindBar& find = shown.editor.findBar();
    auto selected = [&] {
        Gtk::TextIter start, end;
        shown.buffer()->get_selection_bounds(start, end);
        const auto& mirror = shown.editor.tagMirror();
        return TextRange{mirror.offsetOf(start), mirror.offsetOf(end) - mirror.offsetOf(start)};
    };
    shown.caret(0);
    find.open();
    EXPECT_TRUE(find.isOpen());
    find.entry().set_text("**BOLD");
    ASSERT_TRUE(runUntil([&] { return selected().length > 0; }));
    EXPECT_EQ(selected(), (TextRange{5, 6}));
    EXPECT_TRUE(find.find(false));
    EXPECT_EQ(selected(), (TextRange{24, 6}));
    EXPECT_TRUE(find.find(false));  // wraps around
    EXPECT_EQ(selected(), (TextRange{5, 6}));
    find.close();
    EXPECT_FALSE(find.isOpen());
    EXPECT_TRUE(runUntil([&] { return shown.editor.textView().has_focus(); }));
    EXPECT_EQ(shown.editor.text(), "Some **Bold** text\nmore **bold**\n");
}

// The column is centred: the inset is half of what the view has beyond 760 points, at least
// 28; 32 points above and below.
TEST(CodeEditor, TextColumnIsCentred) {
    Shown shown;
    struct Case {
        int width;
        int inset;
    };
    for (const Case c : {Case{816, 28}, Case{817, 29}, Case{1000, 120}, Case{600, 28}}) {
        shown.window.set_default_size(c.width, 500);
        ASSERT_TRUE(runUntil([&] { return shown.editor.textView().get_width() == c.width; }))
            << c.width << " gave " << shown.editor.textView().get_width();
        settle();
        EXPECT_EQ(shown.editor.textView().get_left_margin(), c.inset) << c.width;
        EXPECT_EQ(shown.editor.textView().get_right_margin(), c.inset) << c.width;
        EXPECT_EQ(shown.editor.textView().get_top_margin(), 32);
        EXPECT_EQ(shown.editor.textView().get_bottom_margin(), 32);
    }
}

}  // namespace

// Where a long word wraps, neither editor draws a hyphen that is not in the text: every
// character, typed ones too, carries a tag that turns GTK's hyphen insertion off, and no tag
// turns it on.
::testing::AssertionResult insertsNoHyphens(Gtk::TextView& view) {
    const auto buffer = view.get_buffer();
    for (Gtk::TextIter at = buffer->begin(); at != buffer->end(); at.forward_char()) {
        bool off = false;
        for (const auto& tag : at.get_tags()) {
            gboolean set = FALSE;
            gboolean hyphens = TRUE;
            g_object_get(tag->gobj(), "insert-hyphens-set", &set, "insert-hyphens", &hyphens,
                         nullptr);
            if (set && hyphens) {
                return ::testing::AssertionFailure()
                       << "a tag inserts hyphens at " << at.get_offset();
            }
            off = off || set;
        }
        if (!off)
            return ::testing::AssertionFailure() << "hyphens by default at " << at.get_offset();
    }
    return ::testing::AssertionSuccess();
}

TEST(CodeEditor, NeitherEditorInsertsHyphensWhereALongWordWraps) {
    std::string text = "# Heading\n\nA word ";
    for (int i = 0; i < 40; ++i) text += "Donaudampfschiff";
    text += " and *more* text\n";

    Shown shown;
    shown.load(text.c_str());
    shown.caret(20);
    shown.type("x");
    EXPECT_TRUE(insertsNoHyphens(shown.editor.textView())) << "code editor";

    Gtk::Window window;
    window.set_default_size(600, 400);
    auto* live = Gtk::make_managed<LiveEditor>(latte());
    window.set_child(*live);
    window.present();
    live->setText(text);
    settle();
    LiveTextView& view = live->textView();
    view.get_buffer()->place_cursor(view.get_buffer()->get_iter_at_offset(20));
    g_signal_emit_by_name(view.gobj(), "insert-at-cursor", "x");
    settle();
    EXPECT_TRUE(insertsNoHyphens(view)) << "live editor";
    window.destroy();
}

int main(int argc, char** argv) { return tolva::testing::runDisplayTests(argc, argv); }
