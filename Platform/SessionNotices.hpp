#pragma once

#include <functional>

namespace tolva {

// Tells when the person has probably left the computer: it is about to sleep, the user
// session was switched away, or the screen saver came on.
class SessionNotices {
  public:
    virtual ~SessionNotices() = default;
    // Calls `notice` on the main loop at each such moment, for as long as this object lives.
    // A service that cannot be reached is no error: its moments are simply never seen.
    virtual void watch(std::function<void()> notice) = 0;
};

}  // namespace tolva
