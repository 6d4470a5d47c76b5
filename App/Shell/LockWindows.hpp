#pragma once

#include <functional>

#include "App/Shell/LockInput.hpp"

namespace tolva {

// The application's windows as the privacy lock sees them.
class LockWindows {
  public:
    virtual ~LockWindows() = default;
    // Runs every key press, mouse press and scroll of every application window, present and
    // future, through `filter` before anything else in the window sees it.
    virtual void filterInput(std::function<LockInput::Decision(const LockInput&)> filter) = 0;
    // For every window in turn: takes the keyboard focus out of it (ending any input method
    // composition) and cancels every dialog attached to it with its cancel answer.
    virtual void dropFocusAndDialogs() = 0;
};

}  // namespace tolva
