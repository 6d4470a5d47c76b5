#pragma once

#include <gtkmm/button.h>
#include <gtkmm/overlay.h>

#include <vector>

#include "App/Shell/AppLock.hpp"
#include "App/Shell/Gtk/LockOverlay.hpp"

namespace tolva {

// The privacy lock's part in one document window: the overlay over the editor area, the
// header bar's controls disabled while locked, and the lock button's symbol (closed while
// locked, open otherwise).
class DocumentLock {
  public:
    // `controls` are disabled while locked; the lock button is one of them.
    DocumentLock(AppLock& lock, Gtk::Overlay& editorArea, std::vector<Gtk::Widget*> controls,
                 Gtk::Button& lockButton, const Palette& palette);
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    void setPalette(const Palette& palette) { overlay_.setPalette(palette); }
    LockOverlay& overlay() { return overlay_; }

    static constexpr const char* lockedSymbol = "changes-prevent-symbolic";
    static constexpr const char* unlockedSymbol = "changes-allow-symbolic";

  private:
    void update();

    AppLock& lock_;
    Gtk::Overlay& editorArea_;
    std::vector<Gtk::Widget*> controls_;
    Gtk::Button& lockButton_;
    LockOverlay overlay_;
    AppLock::Subscription subscription_;
};

}  // namespace tolva
