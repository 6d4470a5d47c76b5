#pragma once

#include <functional>
#include <memory>

#include "Platform/SessionNotices.hpp"

namespace tolva {

// Sleep and session notices from the desktop's services over D-Bus: logind on the system bus
// (the computer preparing for sleep; this process's session turning inactive, as on a switch
// to another user) and the screen saver on the session bus where there is one (the saver
// coming on). Every service is looked for once, asynchronously; a missing bus or service is
// no error and simply gives no notices.
class LogindNotices : public SessionNotices {
  public:
    // `ready`, when given, is called on the main loop once every service has been looked for
    // (found or not); tests wait for it.
    explicit LogindNotices(std::function<void()> ready = {});
    ~LogindNotices() override;
    LogindNotices(const LogindNotices&) = delete;
    LogindNotices& operator=(const LogindNotices&) = delete;

    // Only the first call starts watching.
    void watch(std::function<void()> notice) override;

    struct State;  // the watch's connections and subscriptions (in the source only)

  private:
    std::shared_ptr<State> state_;
};

}  // namespace tolva
