#include "App/Shell/Gtk/LockOverlay.hpp"

#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "Platform/Color.hpp"
#include "Platform/Localization.hpp"

namespace tolva {

namespace {

// Overlays alive, for the input filter to find the one of a window (main thread only).
std::vector<LockOverlay*>& overlays() {
    static std::vector<LockOverlay*> all;
    return all;
}

// A palette colour as CSS; unreadable text reads as black, as everywhere else.
std::string cssColor(const std::string& hex) {
    const Color color = Color::fromHex(hex);
    std::string text = "rgb(";
    for (double component : {color.red, color.green, color.blue}) {
        char digits[8];
        const int value = std::clamp(static_cast<int>(component * 255 + 0.5), 0, 255);
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text.append(digits, end);
        text += ',';
    }
    text.back() = ')';
    return text;
}

int nextOverlayNumber() {
    static int number = 0;
    return ++number;
}

}  // namespace

LockOverlay::LockOverlay(AppLock& lock, const Palette& palette)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      lock_(lock),
      palette_(palette),
      cssClass_("tolva-lock-" + std::to_string(nextOverlayNumber())),
      css_(Gtk::CssProvider::create()),
      stack_(Gtk::Orientation::VERTICAL, 14),
      title_(_("Locked")),
      unlock_(_("Unlock with Password")) {
    overlays().push_back(this);
    set_hexpand(true);
    set_vexpand(true);
    set_halign(Gtk::Align::FILL);
    set_valign(Gtk::Align::FILL);
    add_css_class(cssClass_);
    Gtk::StyleContext::add_provider_for_display(display_, css_,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);

    stack_.set_halign(Gtk::Align::CENTER);
    stack_.set_valign(Gtk::Align::CENTER);
    stack_.set_vexpand(true);
    symbol_.set_from_icon_name("changes-prevent-symbolic");
    symbol_.set_pixel_size(36);
    symbol_.add_css_class("lock-symbol");
    title_.add_css_class("lock-title");
    password_.set_show_peek_icon(false);
    password_.set_size_request(240, -1);
    password_.set_halign(Gtk::Align::CENTER);
    unlock_.add_css_class("unlock");
    unlock_.set_halign(Gtk::Align::CENTER);
    unlock_.set_focus_on_click(false);
    error_.add_css_class("lock-error");
    error_.set_wrap(true);
    error_.set_max_width_chars(48);
    error_.set_justify(Gtk::Justification::CENTER);
    error_.set_selectable(false);
    stack_.append(symbol_);
    stack_.append(title_);
    stack_.append(password_);
    stack_.append(unlock_);
    stack_.append(error_);
    append(stack_);

    // Clicks and scrolling anywhere on the overlay stop here; only its own controls react.
    auto clicks = Gtk::GestureClick::create();
    clicks->set_button(0);
    clicks->signal_pressed().connect([](int, double, double) {});
    add_controller(clicks);
    auto scrolls = Gtk::EventControllerScroll::create();
    scrolls->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
    scrolls->signal_scroll().connect([](double, double) { return true; }, false);
    add_controller(scrolls);

    unlock_.signal_clicked().connect([this] { submit(); });
    // Without the window's input filter (which takes Return first), the field's own activation.
    g_signal_connect_swapped(password_.gobj(), "activate",
                             G_CALLBACK(+[](LockOverlay* self) { self->submit(); }), this);
    // Clearing the field while the password is being checked calls the check off.
    password_.signal_changed().connect([this] {
        if (lock_.isAuthenticating() && passwordIsEmpty()) lock_.cancelUnlock();
    });

    applyPalette();
    subscription_ = lock_.observe([this] { update(); });
    set_visible(false);
    update();
}

LockOverlay::~LockOverlay() {
    std::erase(overlays(), this);
    Gtk::StyleContext::remove_provider_for_display(display_, css_);
}

void LockOverlay::setPalette(const Palette& palette) {
    if (palette == palette_) return;
    palette_ = palette;
    applyPalette();
}

void LockOverlay::applyPalette() {
    const std::string scope = "." + cssClass_;
    const std::string buttonText = palette_.dark ? cssColor(palette_.bg) : "rgb(255,255,255)";
    css_->load_from_data(
        scope + "{background-color:" + cssColor(palette_.bg) + ";}" + scope +
        " .lock-symbol{color:" + cssColor(palette_.muted) + ";}" + scope + " .lock-title{color:" +
        cssColor(palette_.fg) + ";font-size:20pt;font-weight:600;}" + scope +
        " button.unlock{background-image:none;background-color:" + cssColor(palette_.accent) +
        ";color:" + buttonText + ";padding:8px 20px;font-weight:600;border:none;box-shadow:none;}" +
        scope + " button.unlock:disabled{opacity:0.5;}" + scope +
        " .lock-error{color:" + cssColor(palette_.muted) + ";font-size:0.92em;}");
}

void LockOverlay::update() {
    const bool locked = lock_.isLocked();
    const bool authenticating = lock_.isAuthenticating();
    unlock_.set_sensitive(!authenticating);
    const auto& message = lock_.lastError();
    // Shown as given: the authentication service's own words are not looked up.
    error_.set_text(message ? *message : "");
    error_.set_visible(message.has_value());
    if (locked != wasLocked_) {
        set_visible(locked);
        clearPassword();
        if (locked) password_.grab_focus();
    } else if (locked && wasAuthenticating_ && !authenticating) {
        // The check is over without unlocking: a fresh field for the next try.
        clearPassword();
        password_.grab_focus();
    }
    wasLocked_ = locked;
    wasAuthenticating_ = authenticating;
}

void LockOverlay::clearPassword() {
    // The field keeps its text in GTK's secure memory, which is wiped when the text goes.
    if (!passwordIsEmpty()) gtk_editable_set_text(GTK_EDITABLE(password_.gobj()), "");
}

bool LockOverlay::passwordIsEmpty() const {
    // The C text, not a copy of the password in ordinary memory.
    const char* text = gtk_editable_get_text(GTK_EDITABLE(password_.gobj()));
    return !text || !*text;
}

void LockOverlay::submit() {
    if (!lock_.isLocked() || lock_.isAuthenticating()) return;
    // Read straight from the field's buffer into the wiped one, with no copy in between.
    SecretText password(gtk_editable_get_text(GTK_EDITABLE(password_.gobj())));
    lock_.unlock(std::move(password));
}

LockOverlay* LockOverlay::inWindow(const Gtk::Widget& window) {
    for (LockOverlay* overlay : overlays()) {
        GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(overlay->gobj()));
        if (overlay->get_visible() && root && GTK_WIDGET(root) == window.gobj()) {
            return overlay;
        }
    }
    return nullptr;
}

bool LockOverlay::holdsPasswordField(const Gtk::Widget* widget) const {
    return widget && (widget == &password_ ||
                      gtk_widget_is_ancestor(const_cast<GtkWidget*>(widget->gobj()),
                                             const_cast<GtkWidget*>(GTK_WIDGET(password_.gobj()))));
}

}  // namespace tolva
