// The privacy lock over real document windows under a display server: every window covered,
// its header controls disabled, typed keys kept from the documents, open questions and file
// choosers cancelled with nothing written, and unlocking with the account's password
// (pam_wrapper's pam_matrix stands in for the system's accounts).
#include <gtest/gtest.h>
#include <gtkmm/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "App/Shell/Gtk/DocumentLock.hpp"
#include "App/Shell/Gtk/DocumentWindow.hpp"
#include "App/Shell/Gtk/LockWindowGuard.hpp"
#include "App/Shell/Gtk/TolvaMdApplication.hpp"
#include "App/Shell/SessionStore.hpp"
#include "Platform/Pam/PamAuthenticator.hpp"
#include "tests/Support/GtkTesting.hpp"
#include "tests/Support/PamWrapper.hpp"
#include "tests/Support/TempFolder.hpp"

// Last: Xlib's macros must not reach the C++ headers above.
#include <gdk/x11/gdkx.h>

namespace tolva {
namespace {

using testing::findTextView;
using testing::readFile;
using testing::spinFor;
using testing::spinUntil;
using testing::TempFolder;
using testing::writeFile;
using namespace std::chrono_literals;

// Being shared by the whole process, the lock carries its state from one test into the next. A
// test that ends locked has to be unlocked before another begins.
AppLock& lock() { return AppLock::shared(); }

// The process's one lock, started as the program starts it but with pam_wrapper's accounts
// and no automatic locking.
void startLock() {
    // Runs before each test on the same shared lock, so start is called repeatedly in one process
    // and gets fresh services each time.
    AppLock::Services services;
    services.windows = std::make_unique<LockWindowGuard>();
    services.authenticator = std::make_unique<PamAuthenticator>();
    services.lockMinutes = [] { return 0; };
    lock().start(std::move(services));
}

// Tracks several windows at once, since locking concerns all of them, along with the stores they
// refer to. Tests open windows through open and leave through TearDown, which also returns the
// shared lock to its unlocked state.
class DocumentLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startLock();
        settings_ = std::make_unique<Settings>(folder_ / "config" / "settings.ini");
        session_ = std::make_unique<SessionStore>(folder_ / "state" / "session.json");
        drafts_ = std::make_unique<DraftStore>(folder_ / "state" / "drafts");
    }
    // The order matters: unlocking goes through the password field of an open window, so it has to
    // come before the windows are destroyed. Dialogs are answered first too, so that no question
    // is left waiting on a window that is going away.
    void TearDown() override {
        if (lock().isLocked()) unlockWith(testing::pamRightPassword);
        for (auto* dialog : testing::messageDialogs()) dialog->response(GTK_RESPONSE_CANCEL);
        for (DocumentWindow* window : windows_) {
            if (window && !window->isClosed()) window->destroy();
        }
        // Lets the main loop work off what the destroyed windows left pending before the stores
        // go.
        spinFor(50ms);
        DocumentWindow::setFileChooser({});
    }

    DocumentWindow& open(const std::filesystem::path& file) {
        auto* window = Gtk::make_managed<DocumentWindow>(
            DocumentState::open(file), "write",
            DocumentWindow::Stores{*settings_, *session_, *drafts_});
        // The handler keeps the index and not a reference to the slot, because a later push_back
        // may move the vector's elements. Slots are emptied, not erased, so earlier indexes stay
        // valid.
        const size_t index = windows_.size();
        windows_.push_back(window);
        window->signal_destroy().connect([this, index] { windows_[index] = nullptr; });
        window->present();
        // Mapping and layout happen in the main loop. Without these waits, tests would look at a
        // window that has no size or focus yet.
        spinUntil([window] { return window->get_mapped(); });
        spinFor(100ms);
        return *window;
    }
    Gtk::TextView& textView(DocumentWindow& window) {
        Gtk::TextView* view = findTextView(window.editorWidget());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    std::string text(DocumentWindow& window) { return textView(window).get_buffer()->get_text(); }
    // Uses the first open window that has an overlay and does nothing if none has. It returns once
    // the attempt is over, whether it succeeded or not, so callers check isLocked themselves.
    void unlockWith(const char* password) {
        for (DocumentWindow* window : windows_) {
            LockOverlay* overlay = window ? LockOverlay::inWindow(*window) : nullptr;
            if (!overlay) continue;
            gtk_editable_set_text(GTK_EDITABLE(overlay->passwordField().gobj()), password);
            overlay->submit();
            // The password is checked while the main loop runs, so the result is known only after
            // this wait.
            spinUntil([] { return !lock().isAuthenticating(); });
            return;
        }
    }
    // Key presses through the display server into a window.
    void keys(DocumentWindow& window, const std::string& what) {
        // Going through the X server tests the real path of a key, including which widget has the
        // focus. Calling the widgets directly would bypass just what the lock has to stop. A
        // failed ASSERT here leaves only this helper, not the test that called it.
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
        ASSERT_TRUE(GDK_IS_X11_SURFACE(surface)) << "the tests drive an X display";
        const std::string id = std::to_string(gdk_x11_surface_get_xid(surface));
        // windowfocus --sync waits until the window has the focus, so the first keys are not lost
        // to another one. timeout ends a hanging xdotool after 20 seconds.
        const std::string command =
            "timeout 20 xdotool windowraise " + id + " windowfocus --sync " + id + " " + what;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The main loop stood still during the command, so the key events are handled only now.
        spinFor(250ms);
    }

    // Declared first and so destroyed last: the stores below have their files in this folder.
    TempFolder folder_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<SessionStore> session_;
    std::unique_ptr<DraftStore> drafts_;
    // In the order of opening, with null in place of a window that has been destroyed.
    std::vector<DocumentWindow*> windows_;
};

TEST_F(DocumentLockTest, LockingCoversEveryWindowAndDisablesItsControls) {
    writeFile(folder_ / "one.md", "# One\n");
    writeFile(folder_ / "two.md", "# Two\n");
    std::vector<DocumentWindow*> windows{&open(folder_ / "one.md"), &open(folder_ / "two.md")};
    for (DocumentWindow* window : windows) {
        // The state before locking is checked as well, so that the differences found afterwards
        // can be put down to the lock.
        EXPECT_EQ(LockOverlay::inWindow(*window), nullptr);
        EXPECT_TRUE(window->modeControl().get_sensitive());
        EXPECT_EQ(window->lockButton().get_icon_name(), DocumentLock::unlockedSymbol);
    }

    lock().lock();
    // Gives the new overlays a layout pass; before it their width and height could not match the
    // editor area.
    spinFor(100ms);
    for (DocumentWindow* window : windows) {
        LockOverlay* overlay = LockOverlay::inWindow(*window);
        ASSERT_NE(overlay, nullptr);
        // Over the whole editor area.
        EXPECT_EQ(overlay->get_width(), window->editorOverlay().get_width());
        EXPECT_EQ(overlay->get_height(), window->editorOverlay().get_height());
        // Each window keeps its own focus widget, so this can hold for both windows at once.
        EXPECT_TRUE(overlay->holdsPasswordField(window->get_focus()));
        EXPECT_FALSE(window->modeControl().get_sensitive());
        EXPECT_FALSE(window->exportButton().get_sensitive());
        EXPECT_FALSE(window->lockButton().get_sensitive());
        EXPECT_EQ(window->lockButton().get_icon_name(), DocumentLock::lockedSymbol);
    }
    // A window opened while locked is covered from the start.
    writeFile(folder_ / "three.md", "# Three\n");
    DocumentWindow& late = open(folder_ / "three.md");
    EXPECT_NE(LockOverlay::inWindow(late), nullptr);
    EXPECT_FALSE(late.exportButton().get_sensitive());

    // A wrong password keeps every window locked; the right one in any window frees all.
    unlockWith("wrong");
    EXPECT_TRUE(lock().isLocked());
    // The wrong password was entered in the first window. Finding the message in the second shows
    // that a failure is reported in the others too.
    EXPECT_EQ(LockOverlay::inWindow(*windows[1])->errorLabel().get_text(), "Authentication failed");
    unlockWith(testing::pamRightPassword);
    EXPECT_FALSE(lock().isLocked());
    for (DocumentWindow* window : {windows[0], windows[1], &late}) {
        EXPECT_EQ(LockOverlay::inWindow(*window), nullptr);
        EXPECT_TRUE(window->modeControl().get_sensitive());
        EXPECT_TRUE(window->exportButton().get_sensitive());
        EXPECT_TRUE(window->lockButton().get_sensitive());
        EXPECT_EQ(window->lockButton().get_icon_name(), DocumentLock::unlockedSymbol);
    }
}

TEST_F(DocumentLockTest, TypedKeysReachNoDocument) {
    const auto file = folder_ / "keys.md";
    writeFile(file, "kept\n");
    DocumentWindow& window = open(file);
    textView(window).grab_focus();
    textView(window).get_buffer()->place_cursor(textView(window).get_buffer()->begin());
    keys(window, "type --delay 40 ab");
    // Proves that typed keys do reach the document while it is unlocked. Without this, the checks
    // below would also pass if xdotool delivered nothing at all.
    ASSERT_EQ(text(window), "abkept\n") << "typing does not reach the window";

    lock().lock();
    keys(window, "type --delay 40 zz");
    // What was typed went into the password field instead.
    EXPECT_EQ(
        gtk_editable_get_text(GTK_EDITABLE(LockOverlay::inWindow(window)->passwordField().gobj())),
        std::string("zz"));
    EXPECT_EQ(text(window), "abkept\n");
    // Save, close, the view-mode switch, focus moves and editing keys do nothing to it.
    keys(window, "key ctrl+s ctrl+w ctrl+slash Tab Delete");
    // The file on disk still reads "kept" below, so ctrl+s did not save the two typed letters
    // either.
    EXPECT_EQ(text(window), "abkept\n");
    EXPECT_EQ(window.modeRaw(), "write");
    EXPECT_FALSE(window.isClosed());
    EXPECT_EQ(readFile(file), "kept\n");
    EXPECT_TRUE(LockOverlay::inWindow(window)->holdsPasswordField(window.get_focus()));

    // Return tries the password; the right one through the keyboard unlocks.
    keys(window, "key ctrl+a BackSpace");
    // The field had to be emptied first: with the earlier "zz" still in it, the password would be
    // wrong.
    keys(window, std::string("type --delay 40 ") + testing::pamRightPassword);
    keys(window, "key Return");
    // Return only starts the check, so the lock opens some time later, within the 10 seconds
    // allowed.
    ASSERT_TRUE(spinUntil([] { return !lock().isLocked(); }, 10s));
    EXPECT_EQ(text(window), "abkept\n");
}

TEST_F(DocumentLockTest, LockCancelsTheUnsavedChangesQuestion) {
    const auto file = folder_ / "question.md";
    writeFile(file, "original\n");
    DocumentWindow& window = open(file);
    textView(window).get_buffer()->insert_at_cursor("changed ");
    spinFor(50ms);
    window.activate_action("win.close");
    // The question has to be up before locking, otherwise its absence afterwards would prove
    // nothing.
    ASSERT_NE(testing::waitForDialog(), nullptr);

    lock().lock();
    spinFor(100ms);
    EXPECT_TRUE(testing::messageDialogs().empty());
    EXPECT_FALSE(window.isClosed());  // cancelled: the window stays, modified
    EXPECT_EQ(window.get_title(), "*question.md");
    // Cancelling must not count as an answer to save or to discard: the edit stays in the window
    // and the file stays as it was.
    EXPECT_EQ(readFile(file), "original\n");
}

TEST_F(DocumentLockTest, LockCancelsTheFileChooser) {
    writeFile(folder_ / "chooser.md", "original\n");
    DocumentWindow& window = open(folder_ / "chooser.md");
    textView(window).get_buffer()->insert_at_cursor("changed ");
    // The desktop's own chooser (the default): under a bare display server, GTK's dialog.
    std::optional<bool> saved;
    // The optional tells "not answered yet" from "answered with false". A lock that closed the
    // dialog without calling back would leave it empty and fail the wait below.
    window.saveAs([&](bool result) { saved = result; });
    const bool shown = spinUntil(
        [] {
            // The chooser is not a window of this fixture, so it is looked for among all top-level
            // windows by its GTK type.
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (GTK_IS_FILE_CHOOSER_DIALOG(w->gobj()) && w->get_visible()) return true;
            }
            return false;
        },
        5s);
    ASSERT_TRUE(shown) << "no file chooser came up";

    lock().lock();
    // The callback still has to arrive, and with false, so that whoever asked for the save learns
    // that it did not happen.
    ASSERT_TRUE(spinUntil([&] { return saved.has_value(); }, 5s));
    EXPECT_FALSE(*saved);
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        EXPECT_FALSE(GTK_IS_FILE_CHOOSER_DIALOG(w->gobj()) && w->get_visible());
    }
    EXPECT_EQ(readFile(folder_ / "chooser.md"), "original\n");
    std::vector<std::string> names = folder_.names();
    // The original is the only name left, so no file was created under a new name.
    EXPECT_EQ(names, std::vector<std::string>{"chooser.md"});
}

TEST_F(DocumentLockTest, NoExportWhileLocked) {
    writeFile(folder_ / "export.md", "text\n");
    DocumentWindow& window = open(folder_ / "export.md");
    int asked = 0;
    // Counts the requests and answers each with a cancel, so even an export that got this far
    // would write nothing.
    DocumentWindow::setFileChooser(
        [&](Gtk::Window&, const DocumentWindow::FileRequest&, auto answer) {
            ++asked;
            answer(std::nullopt);
        });
    lock().lock();
    // Called directly, past the disabled button and its menu, so the refusal has to come from the
    // export itself.
    window.exportDocument(EditorValues::ExportKind::html);
    window.exportDocument(EditorValues::ExportKind::pdf);
    EXPECT_EQ(asked, 0);
}

// Works without the fixture because it needs the lock command while no window exists. It therefore
// opens and destroys its own window at the end.
TEST(LockCommandTest, LockNowIsAnAlwaysEnabledActionWithItsShortcut) {
    startLock();
    TempFolder folder;
    Settings settings(folder / "settings.ini");
    SessionStore session(folder / "session.json");
    DraftStore drafts(folder / "drafts");
    auto application = TolvaMdApplication::create(settings, session, drafts);
    // With NON_UNIQUE, registering does not look for another instance on the session bus, so a
    // running copy of the program cannot take over the commands.
    application->set_flags(application->get_flags() | Gio::Application::Flags::NON_UNIQUE);
    ASSERT_TRUE(application->register_application());
    EXPECT_TRUE(lock().isStarted());
    EXPECT_EQ(application->get_accels_for_action("app.lock-now"),
              std::vector<Glib::ustring>{"<Shift><Control>l"});
    // With no window open.
    ASSERT_TRUE(application->get_windows().empty());
    EXPECT_TRUE(application->get_action_enabled("lock-now"));
    application->activate_action("lock-now");
    EXPECT_TRUE(lock().isLocked());
    // The action stays enabled while locked, and so the second activation below really runs.
    EXPECT_TRUE(application->get_action_enabled("lock-now"));
    application->activate_action("lock-now");  // locking twice changes nothing
    EXPECT_TRUE(lock().isLocked());

    writeFile(folder / "any.md", "x");
    DocumentWindow window(DocumentState::open(folder / "any.md"), "write",
                          DocumentWindow::Stores{settings, session, drafts});
    window.present();
    spinUntil([&] { return window.get_mapped(); });
    // This window was created after the lock took effect, and its password field is the way to
    // unlock here.
    LockOverlay* overlay = LockOverlay::inWindow(window);
    ASSERT_NE(overlay, nullptr);
    gtk_editable_set_text(GTK_EDITABLE(overlay->passwordField().gobj()), testing::pamRightPassword);
    overlay->submit();
    spinUntil([] { return !lock().isAuthenticating(); });
    // Needed beyond this test, since the shared lock would otherwise stay locked for whatever runs
    // next.
    EXPECT_FALSE(lock().isLocked());
    window.destroy();
    spinFor(50ms);
}

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) {
    // Comes before InitGoogleTest, which removes its own flags from argv; the process started
    // again needs them in full.
    tolva::testing::reexecUnderPamWrapper(argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, so it also works where none is available.
    if (!GTEST_FLAG_GET(list_tests)) {
        if (!gtk_init_check()) {
            std::fprintf(stderr, "no display: run under xvfb-run\n");
            tolva::testing::removePamWrapperFolder();
            return 1;
        }
        // Usually Gtk::Application does this. Without one, gtkmm's wrappers have to be set up by
        // hand before the first widget is made.
        Gtk::init_gtkmm_internals();
    }
    // Kept in a variable so that the folder can be removed between the last test and the return.
    const int status = RUN_ALL_TESTS();
    tolva::testing::removePamWrapperFolder();
    return status;
}
