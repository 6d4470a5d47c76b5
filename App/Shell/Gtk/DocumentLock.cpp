/*
 * Mirrors the shared lock state in one window, once at construction and again at each notice from
 * AppLock.
 */
#include "App/Shell/Gtk/DocumentLock.hpp"

namespace tolva {

DocumentLock::DocumentLock(AppLock& lock, Gtk::Overlay& editorArea,
                           std::vector<Gtk::Widget*> controls, Gtk::Button& lockButton,
                           const Palette& palette)
    : lock_(lock),
      editorArea_(editorArea),
      controls_(std::move(controls)),
      lockButton_(lockButton),
      overlay_(lock, palette) {
    editorArea_.add_overlay(overlay_);
    subscription_ = lock_.observe([this] { update(); });
    // A window opened while locked must start with its controls disabled.
    update();
}

DocumentLock::~DocumentLock() {
    // The overlay is a member, so it leaves its parent before its memory goes.
    if (overlay_.get_parent()) editorArea_.remove_overlay(overlay_);
}

void DocumentLock::update() {
    const bool locked = lock_.isLocked();
    for (Gtk::Widget* control : controls_) control->set_sensitive(!locked);
    lockButton_.set_icon_name(locked ? lockedSymbol : unlockedSymbol);
}

}  // namespace tolva
