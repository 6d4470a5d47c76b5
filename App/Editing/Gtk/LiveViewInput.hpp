#pragma once

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>

#include <string>
#include <string_view>

#include "App/Editing/EditAssist.hpp"
#include "App/Editing/Gtk/DecoratedView.hpp"
#include "App/Editing/KeyPress.hpp"

namespace tolva {

// The live editor's mouse and keys on its text view. A click on a task box toggles it, a
// Ctrl-click on a link opens it; Return, Tab, Shift+Tab, Ctrl+B and Ctrl+I go through the
// editing assists. Both controllers run in the capture phase, before the text view's own, and
// claim only what they handle: every other click and key goes on to the text view. Each edit
// made here is one step of the buffer's undo history.
class LiveViewInput {
  public:
    // Attaches the controllers to the view's widget; they are removed again on destruction.
    explicit LiveViewInput(DecoratedView& view);
    ~LiveViewInput();
    LiveViewInput(const LiveViewInput&) = delete;
    LiveViewInput& operator=(const LiveViewInput&) = delete;

    // Applies one edit as one undo step named `name` (none when empty): the range clamped to
    // the text, replaced inside one user action of the buffer (the view's edit cycle records
    // and restyles it), then the selection, clamped, set and scrolled into view. False, with
    // nothing changed, when the view is not editable.
    bool apply(const EditAssist::Edit& edit, std::string_view name);

    // The name of the last step applied here, empty when it had none. The buffer's history
    // keeps no names; this is where they are kept.
    const std::string& lastStepName() const { return lastStepName_; }

    // A key of GDK as the key routing sees it.
    static KeyPress keyPress(guint keyval, GdkModifierType state);

  private:
    bool onKeyPressed(guint keyval, guint keycode, Gdk::ModifierType state);
    void onPressed(int presses, double x, double y);

    DecoratedView& view_;
    Glib::RefPtr<Gtk::GestureClick> click_;
    Glib::RefPtr<Gtk::EventControllerKey> keys_;
    std::string lastStepName_;
};

}  // namespace tolva
