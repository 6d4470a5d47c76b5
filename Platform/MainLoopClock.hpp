#pragma once

#include <vector>

#include "Platform/Clock.hpp"

namespace tolva {

// The steady clock, with timers on GLib's default main context.
class MainLoopClock : public Clock {
  public:
    MainLoopClock() = default;
    ~MainLoopClock() override;
    MainLoopClock(const MainLoopClock&) = delete;
    MainLoopClock& operator=(const MainLoopClock&) = delete;

    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void every(std::chrono::seconds interval, std::function<void()> step) override;

  private:
    std::vector<unsigned> sources_;
};

}  // namespace tolva
