/*
 * Drives the lock overlay inside a real mapped window, both by direct calls and by key presses
 * sent through the display server, and checks what it shows, where focus goes and what reaches the
 * editor behind it. The fixture joins a lock, an overlay built on that lock and an application
 * with counting shortcuts. Tests lock, submit a password and then run the main loop until the
 * answer arrives, because authentication finishes there and not inside the submitting call. The
 * entry point prepares PAM first, then GTK, then gtkmm, before a fixture with its widgets is
 * constructed.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "App/Editing/AppTheme.hpp"
#include "App/Shell/Gtk/LockOverlay.hpp"
#include "App/Shell/Gtk/LockWindowGuard.hpp"
#include "Platform/Color.hpp"
#include "Platform/MainLoopClock.hpp"
#include "Platform/Pam/PamAuthenticator.hpp"
#include "tests/Support/MainLoopSpin.hpp"
#include "tests/Support/PamWrapper.hpp"

namespace tolva {
namespace {

using testing::spinFor;
using testing::spinUntil;

// The C call returns a pointer owned by the widget; returning std::string copies it, so the result
// outlives later edits of the field.
std::string editableText(Gtk::Editable& editable) { return gtk_editable_get_text(editable.gobj()); }

// A window like a document window: an editor in an overlay, with the lock's overlay over it,
// in an application with shortcuts, and a lock checking passwords through pam_wrapper.
class LockOverlayTest : public ::testing::Test {
  protected:
    // The process id and a per-process counter keep titles and application ids distinct, e.g.
    // "lock-test-4321-2" for the second test of process 4321. keys() finds the window by this
    // title, so a repeated title could send keys to the wrong window.
    void SetUp() override {
        static int number = 0;
        title_ = "lock-test-" + std::to_string(getpid()) + "-" + std::to_string(++number);
        app_ = Gtk::Application::create(
            "org.tolvamd.LockTest" + std::to_string(getpid()) + "n" + std::to_string(number),
            Gio::Application::Flags::NON_UNIQUE);
        app_->register_application();
        app_->add_action("close-count", [this] { ++closes_; });
        app_->add_action("quit-count", [this] { ++quits_; });
        app_->set_accel_for_action("app.close-count", "<Control>w");
        app_->set_accel_for_action("app.quit-count", "<Control>q");

        // The lock is started before the overlay is built on a reference to it. It is also
        // declared before the overlay, so it is destroyed later.
        lock_ = std::make_unique<AppLock>(std::make_unique<MainLoopClock>(), [] { return 0; });
        AppLock::Services services;
        services.windows = std::make_unique<LockWindowGuard>();
        services.authenticator = std::make_unique<PamAuthenticator>("tolva-md");
        lock_->start(std::move(services));

        window_ = std::make_unique<Gtk::ApplicationWindow>();
        window_->set_title(title_);
        window_->set_default_size(700, 500);
        app_->add_window(*window_);
        editor_.set_hexpand(true);
        editor_.set_vexpand(true);
        area_.set_child(editor_);
        overlay_ = std::make_unique<LockOverlay>(*lock_, palette_);
        area_.add_overlay(*overlay_);
        window_->set_child(area_);
        window_->present();
        // keys() and the rendering test need a window on the display. A fatal failure in SetUp
        // makes GoogleTest skip the test body.
        ASSERT_TRUE(spinUntil([&] { return window_->get_mapped(); }));
        spinFor(std::chrono::milliseconds(200));
    }
    void TearDown() override {
        if (window_) {
            // area_ and editor_ are fixture members that outlive this function, so the tree is
            // detached before the window is destroyed. The closing spin lets pending main loop
            // work run while the application still exists.
            window_->unset_child();
            window_->destroy();
        }
        overlay_.reset();
        window_.reset();
        spinFor(std::chrono::milliseconds(50));
    }

    // Key presses through the display server, into our window.
    void keys(const std::string& what) {
        // xdotool keeps the search result as %1 for the chained commands. The ^ and $ anchors stop
        // "lock-test-9-1" from also matching "lock-test-9-10", and timeout ends a search that
        // finds nothing after 20 seconds.
        const std::string command = "timeout 20 xdotool search --sync --name '^" + title_ +
                                    "$' windowraise %1 windowfocus --sync %1 " + what;
        // std::system blocks the main loop, so the events wait in the queue until the spin below
        // delivers them. A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        spinFor(std::chrono::milliseconds(250));
    }
    std::string editorText() { return editor_.get_buffer()->get_text(); }
    // In GTK 4 an entry's focus sits on an inner text widget, so the overlay is asked about the
    // focus widget instead of comparing it with the field.
    bool focusInPasswordField() { return overlay_->holdsPasswordField(window_->get_focus()); }
    void waitForAnswer() {
        ASSERT_TRUE(spinUntil([&] { return !lock_->isAuthenticating(); }));
    }

    Palette palette_ = AppTheme::resolve("roast").palette();
    std::string title_;
    Glib::RefPtr<Gtk::Application> app_;
    std::unique_ptr<AppLock> lock_;
    std::unique_ptr<Gtk::ApplicationWindow> window_;
    Gtk::Overlay area_;
    Gtk::TextView editor_;
    std::unique_ptr<LockOverlay> overlay_;
    int closes_ = 0;
    int quits_ = 0;
};

TEST_F(LockOverlayTest, ShowsItselfWithTheLock) {
    EXPECT_FALSE(overlay_->get_visible());
    lock_->lock();
    EXPECT_TRUE(overlay_->get_visible());
    EXPECT_EQ(overlay_->titleLabel().get_text(), "Locked");
    EXPECT_EQ(overlay_->unlockButton().get_label(), "Unlock with Password");
    EXPECT_EQ(overlay_->symbol().get_icon_name(), "changes-prevent-symbolic");
    EXPECT_TRUE(focusInPasswordField());
    EXPECT_TRUE(overlay_->unlockButton().get_sensitive());
    EXPECT_FALSE(overlay_->errorLabel().get_visible());
}

TEST_F(LockOverlayTest, WrongThenRightPassword) {
    lock_->lock();
    gtk_editable_set_text(GTK_EDITABLE(overlay_->passwordField().gobj()), "wrong");
    // Emitting the signal takes the button's path without a pointer event; the second attempt
    // below calls submit() directly, so both ways in are covered.
    g_signal_emit_by_name(overlay_->unlockButton().gobj(), "clicked");
    // Checked before the main loop runs again: the attempt must be pending at once, with the
    // button disabled against a second submission.
    EXPECT_TRUE(lock_->isAuthenticating());
    EXPECT_FALSE(overlay_->unlockButton().get_sensitive());
    waitForAnswer();
    EXPECT_TRUE(lock_->isLocked());
    EXPECT_TRUE(overlay_->unlockButton().get_sensitive());
    EXPECT_TRUE(overlay_->errorLabel().get_visible());
    EXPECT_EQ(overlay_->errorLabel().get_text(), "Authentication failed");
    EXPECT_EQ(editableText(overlay_->passwordField()), "");  // ready for the next try
    EXPECT_TRUE(focusInPasswordField());

    gtk_editable_set_text(GTK_EDITABLE(overlay_->passwordField().gobj()),
                          testing::pamRightPassword);
    overlay_->submit();
    waitForAnswer();
    EXPECT_FALSE(lock_->isLocked());
    EXPECT_FALSE(overlay_->get_visible());
    EXPECT_EQ(editableText(overlay_->passwordField()), "");

    // Locking again starts with an empty field and no message.
    lock_->lock();
    EXPECT_EQ(editableText(overlay_->passwordField()), "");
    EXPECT_FALSE(overlay_->errorLabel().get_visible());
}

TEST_F(LockOverlayTest, ClearingTheFieldCallsTheCheckOff) {
    lock_->lock();
    gtk_editable_set_text(GTK_EDITABLE(overlay_->passwordField().gobj()),
                          testing::pamRightPassword);
    // The loop has not run between submit() and the clearing below, so the attempt is still
    // pending when the field becomes empty. Using the right password makes the test meaningful: a
    // wrong one would leave the lock on anyway.
    overlay_->submit();
    ASSERT_TRUE(lock_->isAuthenticating());
    gtk_editable_set_text(GTK_EDITABLE(overlay_->passwordField().gobj()), "");
    waitForAnswer();
    EXPECT_TRUE(lock_->isLocked());  // the right password, but called off
    EXPECT_FALSE(overlay_->errorLabel().get_visible());
}

TEST_F(LockOverlayTest, PaintsThePaletteBackground) {
    lock_->lock();
    spinFor(std::chrono::milliseconds(300));
    auto paintable = Gtk::WidgetPaintable::create(*overlay_);
    auto snapshot = Gtk::Snapshot::create();
    const int width = overlay_->get_width();
    const int height = overlay_->get_height();
    ASSERT_GT(width, 100);
    paintable->snapshot(snapshot, width, height);
    // gtk_snapshot_free_to_node consumes a reference, so an extra one is taken to leave the
    // RefPtr's own intact. The node is null if nothing was drawn.
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    ASSERT_NE(node, nullptr);
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window_->gobj()));
    graphene_rect_t bounds =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    // Four bytes per pixel with no row padding, matching the stride of width * 4 passed to the
    // download.
    std::vector<guchar> pixels(static_cast<size_t>(width) * height * 4);
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
    g_object_unref(texture);
    gsk_render_node_unref(node);
    // A corner, far from the controls: the theme's background (cairo order B, G, R, A).
    const Color bg = Color::fromHex(palette_.bg);
    // Pixel (5, 5) as a byte offset: at a width of 700 it is (5 * 700 + 5) * 4 = 14020. The
    // tolerance of 1.5 below absorbs rounding to 8 bits.
    const guchar* corner = &pixels[(static_cast<size_t>(5) * width + 5) * 4];
    EXPECT_NEAR(corner[2], bg.red * 255, 1.5);
    EXPECT_NEAR(corner[1], bg.green * 255, 1.5);
    EXPECT_NEAR(corner[0], bg.blue * 255, 1.5);
}

TEST_F(LockOverlayTest, KeysWhileLockedReachOnlyThePasswordField) {
    // Shows first that typing and Ctrl+W work while unlocked. Without this, the unchanged text and
    // counters after locking could just mean that no key arrived at all.
    editor_.grab_focus();
    keys("type --delay 40 ab");
    ASSERT_EQ(editorText(), "ab") << "typing does not reach the window";
    keys("key ctrl+w");
    ASSERT_EQ(closes_, 1);

    lock_->lock();
    keys("type --delay 40 xy");
    EXPECT_EQ(editorText(), "ab");
    EXPECT_EQ(editableText(overlay_->passwordField()), "xy");
    // Shortcuts do not reach the application, except the exact Ctrl+Q.
    keys("key ctrl+w ctrl+shift+q Tab ctrl+a BackSpace");
    // Still 1 from the press before locking, so the Ctrl+W made while locked was not counted.
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(quits_, 0);
    EXPECT_EQ(editorText(), "ab");
    EXPECT_TRUE(focusInPasswordField());
    EXPECT_EQ(editableText(overlay_->passwordField()), "");  // select all, delete: field keys
    keys("key ctrl+q");
    EXPECT_EQ(quits_, 1);

    // A click on the overlay gives the editor no focus.
    keys("mousemove --window %1 60 60 click 1");
    EXPECT_FALSE(editor_.has_focus());

    // Return tries the typed password; a wrong one keeps the lock with PAM's message.
    keys("type --delay 40 nope");
    // No click returns to the field first, so this also relies on focus having stayed there after
    // the click on the overlay.
    keys("key Return");
    waitForAnswer();
    EXPECT_TRUE(lock_->isLocked());
    EXPECT_EQ(overlay_->errorLabel().get_text(), "Authentication failed");
    // Typed without deleting anything: the failed attempt must have emptied the field, or the text
    // would be "nope" followed by the password. The keypad's Enter has to submit just as Return
    // does.
    keys(std::string("type --delay 40 ") + testing::pamRightPassword);
    keys("key KP_Enter");
    waitForAnswer();
    EXPECT_FALSE(lock_->isLocked());
    EXPECT_EQ(editorText(), "ab");
}

TEST_F(LockOverlayTest, LockCancelsDialogs) {
    // An empty optional means no response yet, which keeps that state apart from every response
    // code, including zero.
    std::optional<int> messageAnswer;
    auto message = std::make_unique<Gtk::MessageDialog>(
        *window_, "Save changes?", false, Gtk::MessageType::WARNING, Gtk::ButtonsType::NONE, true);
    message->add_button("Don't Save", 2);
    message->add_button("Cancel", static_cast<int>(Gtk::ResponseType::CANCEL));
    // A GTK 4 dialog does not close itself on a response, so the handler hides it. Both handlers
    // capture locals by reference, and those live until the test ends.
    message->signal_response().connect([&](int response) {
        messageAnswer = response;
        message->hide();
    });
    message->present();

    std::optional<int> chooserAnswer;
    auto chooser = Gtk::FileChooserNative::create("Save", *window_, Gtk::FileChooser::Action::SAVE,
                                                  "Save", "Cancel");
    chooser->signal_response().connect([&](int response) { chooserAnswer = response; });
    chooser->show();
    spinFor(std::chrono::milliseconds(300));

    lock_->lock();
    // Has to be fatal, since the lines below dereference both optionals. Cancel is the answer that
    // neither saves nor discards; "Don't Save" would have given 2.
    ASSERT_TRUE(spinUntil([&] { return messageAnswer && chooserAnswer; }));
    EXPECT_EQ(*messageAnswer, static_cast<int>(Gtk::ResponseType::CANCEL));
    EXPECT_EQ(*chooserAnswer, static_cast<int>(Gtk::ResponseType::CANCEL));
}

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) {
    // Runs before InitGoogleTest, which removes the flags it recognises from argv; a new process
    // started from the shortened list would lose a flag such as --gtest_filter.
    tolva::testing::reexecUnderPamWrapper(argv);
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    // Listing the tests (at build time) needs no display.
    if (!GTEST_FLAG_GET(list_tests)) {
        // Unlike gtk_init, this returns false when no display can be opened instead of ending the
        // process, which leaves room for the message and the folder's removal.
        if (!gtk_init_check()) {
            std::fprintf(stderr, "no display: run under xvfb-run\n");
            tolva::testing::removePamWrapperFolder();
            return 1;
        }
        // gtk_init_check sets up GTK alone. gtkmm's wrappers must be registered too before the
        // first C++ widget, and the fixture holds widgets as plain members.
        Gtk::init_gtkmm_internals();
    }
    // The result is kept so that the folder can be removed before returning, whether tests passed
    // or failed.
    status = RUN_ALL_TESTS();
    tolva::testing::removePamWrapperFolder();
    return status;
}
