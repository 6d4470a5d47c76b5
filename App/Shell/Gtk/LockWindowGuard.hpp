#pragma once

#include <giomm/listmodel.h>

#include <functional>
#include <vector>

#include "App/Shell/LockWindows.hpp"

namespace tolva {

// The privacy lock's hold on the program's windows: every top-level window, present and
// future (document windows, the settings window, dialogs), gets capture-phase controllers
// that show each key press, mouse press and scroll to the lock's filter before anything in
// the window sees it, application shortcuts included. Locking takes the focus out of every
// window and answers every dialog that belongs to a window with "cancel".
class LockWindowGuard : public LockWindows {
  public:
    LockWindowGuard();
    ~LockWindowGuard() override;
    LockWindowGuard(const LockWindowGuard&) = delete;
    LockWindowGuard& operator=(const LockWindowGuard&) = delete;

    void filterInput(std::function<LockInput::Decision(const LockInput&)> filter) override;
    void dropFocusAndDialogs() override;

  private:
    void guardAll();

    std::function<LockInput::Decision(const LockInput&)> filter_;
    Glib::RefPtr<Gio::ListModel> toplevels_;
    sigc::connection added_;
};

}  // namespace tolva
