#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/LockInput.hpp"
#include "App/Shell/LockWindows.hpp"
#include "Platform/Authenticator.hpp"
#include "Platform/Clock.hpp"
#include "Platform/SecretText.hpp"
#include "Platform/SessionNotices.hpp"

namespace tolva {

// The privacy lock: hides every open document until the account's password is given again.
// It locks on request, after `lockMinutes` without input in the application, and, when such
// a period is chosen, when the computer sleeps or the session is switched away. Nothing on
// disk changes; the lock only hides what is shown, and every launch starts unlocked.
//
// One object for the whole run (shared()), used on the main loop only. Windows read
// isLocked(), isAuthenticating() and lastError() and follow observe(); everything else goes
// through the small interfaces handed to the constructor and to start().
class AppLock {
  public:
    // Lock periods offered in the settings, in minutes; 0 means never.
    static constexpr std::array<int, 6> choices{0, 1, 5, 15, 30, 60};

    // What start() installs: the input filter on the windows, the sleep and session notices,
    // and the account check. Any of them may be missing (then that part does nothing; without
    // an authenticator an unlock reports that authentication is not available).
    struct Services {
        std::unique_ptr<LockWindows> windows;
        std::unique_ptr<SessionNotices> notices;
        std::unique_ptr<Authenticator> authenticator;
        // Where the lock period is read from from now on, when given (the program's settings).
        std::function<int()> lockMinutes;
    };

    // Keeps an observer registered while it lives; movable; unregisters on destruction or
    // reset(). It may outlive the lock.
    class Subscription {
      public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&&) noexcept = default;
        ~Subscription() = default;
        void reset() { token_.reset(); }

      private:
        friend class AppLock;
        explicit Subscription(std::shared_ptr<std::function<void()>> token)
            : token_(std::move(token)) {}
        std::shared_ptr<std::function<void()>> token_;
    };

    // `lockMinutes` reads the stored lock period each time it is needed (never cached).
    AppLock(std::unique_ptr<Clock> clock, std::function<int()> lockMinutes);
    ~AppLock();
    AppLock(const AppLock&) = delete;
    AppLock& operator=(const AppLock&) = delete;

    // The application's lock: the main loop's clock and the stored settings; created on first
    // use and never released.
    static AppLock& shared();

    bool isLocked() const { return locked_; }
    bool isAuthenticating() const { return authenticating_; }
    const std::optional<std::string>& lastError() const { return lastError_; }

    // Called after every change of the three values above.
    [[nodiscard]] Subscription observe(std::function<void()> onChange);

    // Installs the input filter, the 10-second inactivity timer and the sleep and session
    // notices, in that order; only the first call does anything (later services are dropped).
    void start(Services services);
    bool isStarted() const { return started_; }

    // Locks at once: drops the keyboard focus and cancels the dialogs of every window.
    // Nothing when already locked.
    void lock();
    // Runs one authentication with the password and unlocks on success; the outcome is in the
    // three values. Nothing (the password is wiped) unless locked and idle.
    void unlock(SecretText password);
    // Calls off a running authentication; its outcome then shows nothing.
    void cancelUnlock();

    // The input filter's decision for one event of a window. Records activity while unlocked;
    // while locked starts or calls off an unlock where the key asks for it (`unlock` tells the
    // window to hand its password to unlock()).
    LockInput::Decision filter(const LockInput& input);
    // One step of the inactivity timer.
    void tick();

  private:
    struct Life {
        AppLock* lock;
    };

    void finish(const Authenticator::Result& result);
    void notify();

    std::unique_ptr<Clock> clock_;
    std::function<int()> lockMinutes_;
    Services services_;
    bool started_ = false;

    bool locked_ = false;
    bool authenticating_ = false;
    bool cancelled_ = false;
    std::optional<std::string> lastError_;
    Clock::TimePoint lastActivity_;

    std::vector<std::weak_ptr<std::function<void()>>> observers_;
    // Callbacks that outlive the lock (timer, notices, authentication answers) hold this
    // weakly and do nothing once it is gone.
    std::shared_ptr<Life> life_;
};

}  // namespace tolva
