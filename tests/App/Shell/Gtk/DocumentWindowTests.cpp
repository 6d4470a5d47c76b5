// Drives real document windows under a display server: editing and saving, the questions on
// closing and overwriting, failed saves, the view modes, the theme, drafts and exports.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/paned.h>
#include <gtkmm/settings.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/Gtk/CodeEditor.hpp"
#include "App/Editing/Gtk/LiveEditor.hpp"
#include "App/Shell/Gtk/DocumentWindow.hpp"
#include "App/Shell/Gtk/PreviewPane.hpp"
#include "App/Shell/SessionStore.hpp"
#include "tests/Support/GtkTesting.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

using testing::dialogText;
using testing::findTextView;
using testing::readFile;
using testing::spinUntil;
using testing::TempFolder;
using testing::waitForDialog;
using testing::writeFile;

// A window over stores in a temporary folder, destroyed at the end unless it closed itself.
class WindowTest : public ::testing::Test {
  protected:
    // Replaces the file chooser with one that records the request and answers at once from
    // nextFile_. A test must therefore set nextFile_ before it activates a command that asks for a
    // file.
    void SetUp() override {
        settings_ = std::make_unique<Settings>(folder_ / "config" / "settings.ini");
        session_ = std::make_unique<SessionStore>(folder_ / "state" / "session.json");
        drafts_ = std::make_unique<DraftStore>(folder_ / "state" / "drafts");
        DocumentWindow::setFileChooser(
            [this](Gtk::Window&, const DocumentWindow::FileRequest& request, auto answer) {
                requests_.push_back(request);
                // An empty nextFile_ is passed on as it is and means that the user cancelled.
                answer(nextFile_);
            });
    }
    // Open questions are cancelled before their window is destroyed. The chooser is reset last
    // because its handler refers to this fixture, which is about to go.
    void TearDown() override {
        for (auto* dialog : testing::messageDialogs()) dialog->response(GTK_RESPONSE_CANCEL);
        if (window_ && !window_->isClosed()) window_->destroy();
        testing::spinFor(std::chrono::milliseconds(50));
        DocumentWindow::setFileChooser({});
    }

    // Only one window is tracked. A second call in the same test would take the first one out of
    // TearDown's reach.
    DocumentWindow& open(DocumentState document, std::string mode = "write") {
        window_ = Gtk::make_managed<DocumentWindow>(
            std::move(document), std::move(mode),
            DocumentWindow::Stores{*settings_, *session_, *drafts_});
        // A window that closes itself clears the pointer here, which is how tests notice that it
        // is gone and how TearDown knows to leave it alone.
        window_->signal_destroy().connect([this] { window_ = nullptr; });
        window_->present();
        spinUntil([this] { return window_->get_mapped(); });
        return *window_;
    }
    DocumentWindow& openFile(const std::filesystem::path& file, std::string mode = "write") {
        return open(DocumentState::open(file), std::move(mode));
    }
    // Looks the view up again on each call, because changing the mode can change the editor
    // widget.
    Gtk::TextView& textView() {
        Gtk::TextView* view = findTextView(window_->editorWidget());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // Types at the start of the text, or at the insertion point.
    void type(const std::string& text, bool atStart = true) {
        // Starting at the beginning is the default, so "typed " in a file holding "a" gives "typed
        // a".
        if (atStart) textView().get_buffer()->place_cursor(textView().get_buffer()->begin());
        testing::type(textView(), text);
        testing::spinFor(std::chrono::milliseconds(20));
    }
    void activate(const char* action) { window_->activate_action(action); }

    // Declared first so that it outlives the stores, whose files lie inside it.
    TempFolder folder_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<SessionStore> session_;
    std::unique_ptr<DraftStore> drafts_;
    // Null before open and again after the window has been destroyed.
    DocumentWindow* window_ = nullptr;
    // The next answer of the replaced chooser. It stays set until a test changes it, so several
    // commands can share one answer.
    std::optional<std::filesystem::path> nextFile_;
    std::vector<DocumentWindow::FileRequest> requests_;
};

TEST_F(WindowTest, OpenEditSaveAndReadBack) {
    const auto file = folder_ / "notes.md";
    writeFile(file, "# Notes\n");
    DocumentWindow& window = openFile(file);
    EXPECT_EQ(window.get_title(), "notes.md");
    int width = 0, height = 0;
    window.get_default_size(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1100, 760));
    window.get_size_request(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(560, 360));
    EXPECT_TRUE(textView().has_focus()) << "a new window has the keyboard focus in its text";
    // Moves to the end by hand and then types with atStart false, so the new text follows the
    // existing line.
    textView().get_buffer()->place_cursor(textView().get_buffer()->end());
    type("more text\n", false);
    EXPECT_EQ(window.get_title(), "*notes.md");
    activate("win.save");
    EXPECT_EQ(readFile(file), "# Notes\nmore text\n");
    EXPECT_EQ(window.get_title(), "notes.md");
    // The session remembers the view mode by file, so this file would open in the same mode again.
    EXPECT_EQ(session_->mode(file), "write");
}

TEST_F(WindowTest, SavingAnUntitledDocumentAsksForAFile) {
    DocumentWindow& window = open(DocumentState::untitled());
    EXPECT_EQ(window.get_title(), "Untitled");
    type("fresh");
    nextFile_ = folder_ / "fresh.md";
    activate("win.save");
    // An ASSERT, since the next line would read past the end of an empty vector.
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].proposedName, "Untitled.md");
    EXPECT_EQ(readFile(folder_ / "fresh.md"), "fresh");
    EXPECT_EQ(window.get_title(), "fresh.md");
    // A cancelled choice writes nothing and leaves the document modified.
    nextFile_.reset();
    type("!");
    activate("win.save-as");
    // The earlier name is kept: a cancelled "save as" changes neither the document's file nor its
    // modified mark.
    EXPECT_EQ(window.get_title(), "*fresh.md");
    EXPECT_EQ(readFile(folder_ / "fresh.md"), "fresh");
}

TEST_F(WindowTest, ClosingWithChangesAsksAndCancelKeepsTheWindow) {
    const auto file = folder_ / "a.md";
    writeFile(file, "a");
    openFile(file);
    type("typed ");
    activate("win.close");
    Gtk::MessageDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    // The question has to name the file, and does so in typographic quotation marks.
    EXPECT_NE(dialogText(*dialog).find("\u201Ca.md\u201D"), std::string::npos)
        << dialogText(*dialog);
    EXPECT_TRUE(dialog->get_modal());
    dialog->response(GTK_RESPONSE_CANCEL);
    testing::spinFor(std::chrono::milliseconds(50));
    // A pointer that is still set means that no destroy signal came, so cancelling kept the window
    // alive.
    ASSERT_NE(window_, nullptr);
    EXPECT_FALSE(window_->isClosed());
    EXPECT_TRUE(window_->get_visible());
    EXPECT_TRUE(testing::messageDialogs().empty());

    // Escape on the question cancels too.
    activate("win.close");
    dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->close();  // what Escape does to a dialog
    testing::spinFor(std::chrono::milliseconds(50));
    ASSERT_NE(window_, nullptr);
    EXPECT_FALSE(window_->isClosed());

    // Save writes the file and closes.
    activate("win.close");
    dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    // Buttons are picked by response id, and these tests use 1 for Save, 2 for Don't Save and 3
    // for Overwrite. The ids must agree with those the window gives its dialogs.
    dialog->response(1);  // Save
    // Closing finishes in the main loop, and the destroy handler set in open then clears the
    // pointer.
    spinUntil([this] { return window_ == nullptr; });
    EXPECT_EQ(window_, nullptr);
    EXPECT_EQ(readFile(file), "typed a");
}

TEST_F(WindowTest, DontSaveDiscardsTheChangesAndTheDraft) {
    const auto file = folder_ / "a.md";
    writeFile(file, "a");
    openFile(file);
    type("typed ");
    // The draft is written within two seconds of the edit.
    ASSERT_TRUE(spinUntil([&] { return drafts_->all().size() == 1; }, std::chrono::seconds(2)));
    EXPECT_EQ(drafts_->all()[0].text, "typed a");
    // The draft records the file it belongs to, so the text can be matched with its document
    // later.
    EXPECT_EQ(drafts_->all()[0].file, file);
    activate("win.close");
    Gtk::MessageDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->response(2);  // Don't Save
    spinUntil([this] { return window_ == nullptr; });
    EXPECT_EQ(window_, nullptr);
    EXPECT_EQ(readFile(file), "a");
    // Discarding has to cover the draft as well, otherwise the rejected text would still be in the
    // store.
    EXPECT_TRUE(drafts_->all().empty());
}

TEST_F(WindowTest, SavingRemovesTheDraftAndUnmodifiedTextHasNone) {
    const auto file = folder_ / "a.md";
    writeFile(file, "a");
    openFile(file);
    type("b");
    // Waits for the draft to exist first, so that the empty list after saving shows a removal and
    // not a draft that had yet to be written.
    ASSERT_TRUE(spinUntil([&] { return drafts_->all().size() == 1; }, std::chrono::seconds(2)));
    activate("win.save");
    EXPECT_TRUE(drafts_->all().empty());
    // Typing and deleting it again leaves the document as saved: no draft appears.
    type("c", false);
    // Removes the character before the insertion point, the "c" just typed, which brings the text
    // back to the saved "ba".
    textView().get_buffer()->backspace(textView().get_buffer()->get_insert()->get_iter());
    // Drafts are written some time after an edit, so the list is checked only after a pause in
    // which one could have appeared.
    testing::spinFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(window_->get_title(), "a.md") << readFile(file);
    EXPECT_TRUE(drafts_->all().empty());
}

TEST_F(WindowTest, AFileChangedElsewhereAsksBeforeOverwriting) {
    const auto file = folder_ / "a.md";
    writeFile(file, "first");
    openFile(file);
    type("mine ");
    // Written past the window, as another program would do it. The length differs too, 6 bytes
    // against 5, so the change does not depend on the file's time alone.
    writeFile(file, "theirs");
    activate("win.save");
    Gtk::MessageDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialogText(*dialog).find("changed by another program"), std::string::npos);
    dialog->response(GTK_RESPONSE_CANCEL);
    testing::spinFor(std::chrono::milliseconds(50));
    // Cancel protects both sides: the other program's text stays on disk and the edit stays in the
    // window, marked as modified.
    EXPECT_EQ(readFile(file), "theirs");
    EXPECT_EQ(window_->get_title(), "*a.md");

    activate("win.save");
    dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->response(3);  // Overwrite
    testing::spinFor(std::chrono::milliseconds(50));
    // Overwriting puts the window's text in place as a whole; nothing of "theirs" is merged in.
    EXPECT_EQ(readFile(file), "mine first");
    EXPECT_EQ(window_->get_title(), "a.md");
    // Once saved, the next save asks nothing.
    type("again ");
    // The window's own save must become the new state to compare with. Otherwise each later save
    // would take it for a foreign change and ask again.
    activate("win.save");
    testing::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(testing::messageDialogs().empty());
    EXPECT_EQ(readFile(file), "again mine first");
}

// The folder is made read-only; as root the save runs with an unprivileged file-system user
// id on the main thread (see UnprivilegedFiles), for which the permission bits hold.
TEST_F(WindowTest, ASaveIntoAFolderWithoutWritePermissionFailsWithADialog) {
    // The outer folder is opened to 0755 so that the unprivileged user can reach the inner one,
    // where 0555 forbids creating or renaming entries. The last line gives the write permission
    // back, since deleting the folder's contents needs it.
    const auto locked = folder_ / "locked";
    std::filesystem::create_directory(locked);
    const auto file = locked / "a.md";
    // The file has to be written before the folder loses its write permission.
    writeFile(file, "on disk");
    ::chmod(folder_.path().c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    ::chmod(locked.c_str(), 0555);
    openFile(file);
    type("typed ");
    {
        // Holds only to the end of this block. A save does its file work before activate returns,
        // so the dialog can be awaited with normal rights again.
        testing::UnprivilegedFiles unprivileged;
        ::chmod(file.c_str(), 0444);  // not replaced through the folder either
        activate("win.save");
    }
    Gtk::MessageDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialogText(*dialog).find("\u201Ca.md\u201D"), std::string::npos)
        << dialogText(*dialog);
    EXPECT_EQ(readFile(file), "on disk");
    // A failed save leaves the document modified, so the text can still be saved elsewhere.
    EXPECT_EQ(window_->get_title(), "*a.md");
    EXPECT_EQ(std::filesystem::directory_iterator(locked)->path(), file) << "no temporary left";
    ::chmod(locked.c_str(), 0755);
}

TEST_F(WindowTest, EachModeShowsItsEditor) {
    const auto file = folder_ / "a.md";
    writeFile(file, "# A\n");
    DocumentWindow& window = openFile(file, "bogus");
    struct Case {
        const char* mode;
        const char* shown;
        int activeButton;  // -1: none
    };
    // An unknown mode shows the write editor but lights no button. Split occurs twice, so it is
    // entered once from code and once from write.
    const Case cases[] = {{"bogus", "write", -1},
                          {"code", "code", 1},
                          {"split", "split", 2},
                          {"write", "write", 0},
                          {"split", "split", 2}};
    for (const Case& c : cases) {
        window.setModeRaw(c.mode);
        testing::spinFor(std::chrono::milliseconds(30));
        // Fetched again in each round, because a mode brings its own kind of widget.
        Gtk::Widget* editor = window.editorWidget();
        const std::string shown = c.shown;
        if (shown == "write") {
            EXPECT_NE(dynamic_cast<LiveEditor*>(editor), nullptr) << c.mode;
        } else if (shown == "code") {
            EXPECT_NE(dynamic_cast<CodeEditor*>(editor), nullptr) << c.mode;
        } else {
            auto* paned = dynamic_cast<Gtk::Paned*>(editor);
            ASSERT_NE(paned, nullptr) << c.mode;
            EXPECT_NE(dynamic_cast<CodeEditor*>(paned->get_start_child()), nullptr);
            EXPECT_NE(dynamic_cast<PreviewPane*>(paned->get_end_child()), nullptr);
            // The panes have no width until they are laid out, and the minimum of 260 can be
            // checked only after that.
            spinUntil([&] { return paned->get_end_child()->get_width() > 0; });
            EXPECT_GE(paned->get_start_child()->get_width(), 260);
            EXPECT_GE(paned->get_end_child()->get_width(), 260);
            auto* preview = dynamic_cast<PreviewPane*>(paned->get_end_child());
            // The page loads and renders on its own time, so the script is repeated until the
            // heading appears. The "|| {}" in it keeps a page without a heading from raising an
            // error.
            EXPECT_TRUE(spinUntil([&] {
                return testing::evaluate(preview->webView(),
                                         "(document.querySelector('main h1') || {}).textContent") ==
                       "A";
            })) << "the preview shows the rendered document";
        }
        int index = 0;
        int active = -1;
        // Walks the buttons from left to right and remembers the position of the pressed one. If
        // none is pressed, active stays at -1, as the unknown mode expects.
        for (Gtk::Widget* button = window.modeControl().get_first_child(); button;
             button = button->get_next_sibling(), ++index) {
            if (dynamic_cast<Gtk::ToggleButton*>(button)->get_active()) active = index;
        }
        EXPECT_EQ(active, c.activeButton) << c.mode;
        // Every mode shows the document's text.
        EXPECT_EQ(findTextView(editor)->get_buffer()->get_text(), "# A\n") << c.mode;
    }
    // The last mode of the loop is the one remembered for the file.
    EXPECT_EQ(session_->mode(file), "split");

    // The commands, as the menu and the keys run them.
    window.activate_action("win.toggle-markdown");
    // Coming from split, the first toggle goes to code and only the second to write, so it does
    // not return to the mode it started from.
    EXPECT_EQ(window.modeRaw(), "code");
    window.activate_action("win.toggle-markdown");
    EXPECT_EQ(window.modeRaw(), "write");
    window.activate_action("win.toggle-split");
    EXPECT_EQ(window.modeRaw(), "split");
    window.activate_action("win.toggle-split");
    EXPECT_EQ(window.modeRaw(), "write");
    // A button of the control names its mode.
    window.activate_action("win.mode", Glib::Variant<Glib::ustring>::create("code"));
    EXPECT_EQ(window.modeRaw(), "code");
}

TEST_F(WindowTest, AThemeChangeRestylesAnOpenWindow) {
    DocumentWindow& window = open(DocumentState::untitled());
    testing::spinFor(std::chrono::milliseconds(100));
    // A point of the header bar beside its title.
    Gtk::Widget& header = *window.get_titlebar();
    // The point lies 150 pixels right of the middle and 8 from the top, away from the title's
    // letters, so it shows the bare background. The colour reads as red, green, blue and alpha,
    // two hex digits each.
    auto headerPixel = [&] { return testing::pixelAt(header, header.get_width() / 2 + 150, 8); };
    EXPECT_EQ(headerPixel(), 0xffffffffu);  // latte's background
    EXPECT_FALSE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme());

    settings_->setTheme("roast");
    // The same colour as the roast palette's background, #1b1a18, with full opacity added.
    ASSERT_TRUE(spinUntil([&] { return headerPixel() == 0x1b1a18ffu; }, std::chrono::seconds(10)))
        << std::hex << headerPixel();
    // GTK's own dark setting has to follow the theme, so that widgets without colours of their own
    // match.
    EXPECT_TRUE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme());

    settings_->setTheme("snow");
    const std::string bg = AppTheme(AppTheme::snow).palette().bg;
    // Turns the palette's text form into a pixel value: the "#" is dropped, the rest read as hex,
    // moved up by 8 bits and given an alpha of ff. "#1b1a18" would become 0x1b1a18ff.
    const std::uint32_t snow = std::stoul(bg.substr(1), nullptr, 16) << 8 | 0xff;
    ASSERT_TRUE(spinUntil([&] { return headerPixel() == snow; }, std::chrono::seconds(10)))
        << std::hex << headerPixel();
    // Going back to a light theme must also clear the dark setting, not only set it on the way in.
    EXPECT_FALSE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme());
}

TEST_F(WindowTest, HTMLExportWritesThePageWithTheWindowsCSS) {
    settings_->setTheme("roast");
    // Beyond the limit on purpose: the page is expected to carry 22, the largest size allowed.
    settings_->setFontSize(40);
    const auto file = folder_ / "Trip Notes.md";
    writeFile(file, "# Trip\n\nDay one.\n");
    openFile(file);
    nextFile_ = folder_ / "out.html";
    activate("win.export-html");
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].proposedName, "Trip Notes.html");
    EXPECT_EQ(requests_[0].folder, folder_.path());
    // The page is rendered on a worker thread, so the file appears some time after the command
    // returns.
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(folder_ / "out.html"); }));
    const std::string page = readFile(folder_ / "out.html");
    const std::string css = AppTheme(AppTheme::roast).palette().css() +
                            FontSettings{TextFont::geist, CodeFont::geistMono, 22}.css(true);
    // Palette and fonts have to stand together in the page as one unbroken string.
    EXPECT_NE(page.find(css), std::string::npos);
    // This rule belongs to the preview alone and must not reach an exported page.
    EXPECT_EQ(page.find("main{padding:40px 36px 96px}"), std::string::npos);
    EXPECT_NE(page.find("Day one."), std::string::npos);
    EXPECT_NE(page.find("<h1"), std::string::npos);
}

TEST_F(WindowTest, AnExportFinishesWhenItsWindowClosesMeanwhile) {
    open(DocumentState::untitled());
    type("# Kept");
    nextFile_ = folder_ / "after.html";
    activate("win.export-html");
    // Closed before the page is back from its worker thread.
    window_->destroy();
    // The export has to own what it needs, text and target included, since the window it came from
    // no longer exists at this point.
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(folder_ / "after.html"); }));
    EXPECT_NE(readFile(folder_ / "after.html").find("Kept"), std::string::npos);
}

TEST_F(WindowTest, AnExportIntoAFolderWithoutWritePermissionShowsExportFailed) {
    const auto locked = folder_ / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(folder_.path().c_str(), 0755);
    ::chmod(locked.c_str(), 0555);
    open(DocumentState::untitled());
    type("# Hi");
    nextFile_ = locked / "out.html";
    {
        // The page is written on the main loop once rendered: keep this thread unprivileged
        // until the failure shows.
        testing::UnprivilegedFiles unprivileged;
        activate("win.export-html");
        // Waits inside the block because the file is written by the main loop, which runs during
        // this wait. If the block ended earlier, the write could succeed with normal rights.
        ASSERT_NE(waitForDialog(), nullptr);
    }
    // Finds the same dialog again: nothing has answered it, and TearDown cancels it at the end.
    Gtk::MessageDialog* dialog = waitForDialog();
    EXPECT_EQ(dialog->property_text().get_value(), "Export failed");
    EXPECT_NE(dialogText(*dialog).find("Permission denied"), std::string::npos)
        << dialogText(*dialog);
    EXPECT_FALSE(std::filesystem::exists(locked / "out.html"));
    ::chmod(locked.c_str(), 0755);
}

// A small opaque PNG of one colour.
void writePNG(const std::filesystem::path& file) {
    // Two rows of two pixels with four bytes each. A row takes 8 bytes, the stride passed below,
    // and the whole picture 16.
    const guchar pixels[] = {200, 30, 30, 255, 200, 30, 30, 255,
                             200, 30, 30, 255, 200, 30, 30, 255};
    GBytes* bytes = g_bytes_new(pixels, sizeof pixels);
    GdkTexture* texture = gdk_memory_texture_new(2, 2, GDK_MEMORY_R8G8B8A8, bytes, 8);
    EXPECT_TRUE(gdk_texture_save_to_png(texture, file.c_str()));
    // Both references are owned here and have to be given back. The texture holds its own on the
    // bytes as long as it needs them.
    g_object_unref(texture);
    g_bytes_unref(bytes);
}

// Returns what the command prints on its standard output, and an empty string if it cannot be
// started. The exit status is not reported, so callers judge by the text.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // fread returns 0 at the end of the output, which ends the loop. Appending by count keeps
        // zero bytes and a short last block intact.
        while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, count);
        ::pclose(pipe);
    }
    return out;
}

TEST_F(WindowTest, PDFExportUsesThePaperSettingAndHoldsTheWords) {
    struct Case {
        const char* paper;
        const char* size;
    };
    // The sizes are in points of 1/72 inch: letter is 8.5 by 11 inches, so 612 by 792, and A4
    // rounds to 595 by 842. "Letter" with a capital is not the stored value and gives A4.
    const Case cases[] = {
        {"a4", "595 x 842 pts"}, {"letter", "612 x 792 pts"}, {"Letter", "595 x 842 pts"}};
    // Lies beside the document because the picture is linked there by a relative path.
    writePNG(folder_ / "orchard.png");
    const auto file = folder_ / "report.md";
    writeFile(file,
              "# Harvest report\n\n"
              "| fruit | crates |\n|---|---|\n| apples | 12 |\n| pears | 7 |\n\n"
              "The yield grew as $y = x^2$ over the season.\n\n"
              "![orchard](orchard.png)\n\nClosing words.\n");
    openFile(file);
    for (const Case& c : cases) {
        // Changed while the window stays open, so each export has to read the setting anew.
        settings_->setPaper(c.paper);
        // Each paper gets its own file, so the wait below cannot be satisfied by the result of an
        // earlier round.
        const auto target = folder_ / (std::string(c.paper) + ".pdf");
        nextFile_ = target;
        activate("win.export-pdf");
        EXPECT_EQ(requests_.back().proposedName, "report.pdf");
        // Written once the whole file reads as a PDF.
        std::string info;
        // pdfinfo fails on a file that is missing or half written, and its complaints are
        // discarded. The question is repeated about every 100 milliseconds for up to 60 seconds.
        ASSERT_TRUE(spinUntil(
            [&] {
                testing::spinFor(std::chrono::milliseconds(100));
                info = run("pdfinfo '" + target.string() + "' 2>/dev/null");
                return info.find("Page size") != std::string::npos;
            },
            std::chrono::seconds(60)))
            << c.paper;
        // A failed export would have shown a dialog, so this rules out one that reported an error
        // and still left a file.
        EXPECT_TRUE(testing::messageDialogs().empty()) << c.paper;
        EXPECT_NE(info.find(c.size), std::string::npos) << c.paper << "\n" << info;
        const std::string text = run("pdftotext '" + target.string() + "' -");
        // The words come from the heading, the table, the line with the formula and the text after
        // the picture, so a part dropped on the way is noticed.
        for (const char* word : {"Harvest report", "apples", "pears", "yield", "Closing words"}) {
            EXPECT_NE(text.find(word), std::string::npos) << c.paper << ": " << word << "\n"
                                                          << text;
        }
    }
}

TEST_F(WindowTest, APDFExportIntoAFolderWithoutWritePermissionShowsExportFailed) {
    const auto locked = folder_ / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(folder_.path().c_str(), 0755);
    ::chmod(locked.c_str(), 0555);
    open(DocumentState::untitled());
    // An untitled document has no folder of its own, so the locked folder comes in only through
    // the chosen target.
    type("# Hi");
    nextFile_ = locked / "out.pdf";
    {
        testing::UnprivilegedFiles unprivileged;
        activate("win.export-pdf");
        // As with the HTML export, the failure comes up while the main loop runs, so the wait
        // stays inside the unprivileged block.
        ASSERT_NE(waitForDialog(), nullptr);
    }
    Gtk::MessageDialog* dialog = waitForDialog();
    EXPECT_EQ(dialog->property_text().get_value(), "Export failed");
    // A failed export must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(locked / "out.pdf"));
    ::chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) { return tolva::testing::runWindowTests(argc, argv); }
