#pragma once

#include <chrono>
#include <functional>

namespace tolva {

// A steady clock with a repeating timer on the main loop. Wall-clock changes (a time zone, a
// clock set back) do not move it.
class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Calls `step` on the main loop every `interval` from now on, for as long as the clock lives.
    virtual void every(std::chrono::seconds interval, std::function<void()> step) = 0;
};

}  // namespace tolva
