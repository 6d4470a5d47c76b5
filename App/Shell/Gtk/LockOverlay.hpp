#pragma once

#include <gdkmm/display.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/passwordentry.h>

#include <string>

#include "App/Editing/Palette.hpp"
#include "App/Shell/AppLock.hpp"

namespace tolva {

// What a document window shows over its editor area while the application is locked: the
// palette's background, the lock symbol, "Locked", a password field holding the keyboard
// focus, the unlock button (disabled while the password is being checked) and, under it,
// the last failure's message. It takes every click and scroll over the editor; it shows and
// hides itself with the lock. Return or keypad Enter in the field, or the button, unlock.
class LockOverlay : public Gtk::Box {
  public:
    LockOverlay(AppLock& lock, const Palette& palette);
    ~LockOverlay() override;

    // Restyles only when the palette differs.
    void setPalette(const Palette& palette);

    // Hands the typed password to the lock (the input filter calls this for Return and
    // Enter). Nothing unless locked and idle.
    void submit();

    // The overlay shown in `window`, if any.
    static LockOverlay* inWindow(const Gtk::Widget& window);
    // Whether `widget` is (inside) this overlay's password field.
    bool holdsPasswordField(const Gtk::Widget* widget) const;

    // The parts, for tests.
    Gtk::PasswordEntry& passwordField() { return password_; }
    Gtk::Button& unlockButton() { return unlock_; }
    Gtk::Label& errorLabel() { return error_; }
    Gtk::Label& titleLabel() { return title_; }
    Gtk::Image& symbol() { return symbol_; }

  private:
    void update();
    void clearPassword();
    bool passwordIsEmpty() const;
    void applyPalette();

    AppLock& lock_;
    Palette palette_;
    std::string cssClass_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    // The display the style sheet was added to: the widget no longer has one while it is
    // destroyed with its window.
    Glib::RefPtr<Gdk::Display> display_ = Gdk::Display::get_default();
    bool wasLocked_ = false;
    bool wasAuthenticating_ = false;

    Gtk::Box stack_;
    Gtk::Image symbol_;
    Gtk::Label title_;
    Gtk::PasswordEntry password_;
    Gtk::Button unlock_;
    Gtk::Label error_;
    AppLock::Subscription subscription_;
};

}  // namespace tolva
