#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Platform/TextRange.hpp"

namespace tolva {

// What the live editor's edit cycle needs of the view that shows its text. Every range
// counts UTF-16 units of the cycle's text storage.
class LiveEditHost {
  public:
    // A task on the main loop; destroying the handle before it ran cancels it.
    class Task {
      public:
        virtual ~Task() = default;
    };

    virtual ~LiveEditHost() = default;

    // The current selection (an empty range is the caret).
    virtual TextRange selection() const = 0;
    virtual void select(TextRange range) = 0;
    // Whether an input method is composing (a preedit is shown).
    virtual bool composing() const = 0;
    // Runs `task` once on the main loop after `delay` (zero: as soon as the loop is idle).
    virtual std::unique_ptr<Task> schedule(std::chrono::milliseconds delay,
                                           std::function<void()> task) = 0;

    // The storage's characters were replaced wholesale (the view reloads its text).
    virtual void textReplaced() = 0;
    // An edit is finished and the storage holds its text (the document text is written back).
    virtual void textDidChange() = 0;
    // The storage's attributes were restyled or concealed (the view mirrors what changed).
    virtual void stylesDidChange() = 0;
    // The palette or the fonts changed (the view re-applies its colours).
    virtual void applyChrome() = 0;
};

}  // namespace tolva
