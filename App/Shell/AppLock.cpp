/*
 * Keeps one locked flag and decides what may clear it. Input passes through filter(), which
 * records activity while unlocked and sorts keys while locked; tick() compares that activity with
 * the lock period, and it or a session notice calls lock(). Clearing the flag takes unlock(), an
 * authenticator's answer and finish(), with cancelUnlock() able to void that answer. Callbacks
 * reach the object through a shared Life record, and state changes end in notify().
 */
#include "App/Shell/AppLock.hpp"

#include <algorithm>
#include <utility>

#include "App/Shell/Settings.hpp"
#include "Platform/Localization.hpp"
#include "Platform/MainLoopClock.hpp"

namespace tolva {

namespace {

constexpr std::chrono::seconds tickInterval{10};

bool isPassThroughShortcut(const LockInput& input) {
    // Quit, hide and minimise keep working: exactly Control with q, h or m. Shift or Caps Lock
    // held makes it another key, which the lock swallows.
    if (input.modifiers != LockInput::control) return false;
    return input.character == U'q' || input.character == U'h' || input.character == U'm';
}

}  // namespace

// lastActivity_ reads the member clock_, as the parameter has been moved from by then; this relies
// on clock_ being declared first.
AppLock::AppLock(std::unique_ptr<Clock> clock, std::function<int()> lockMinutes)
    : clock_(std::move(clock)),
      lockMinutes_(std::move(lockMinutes)),
      lastActivity_(clock_->now()),
      life_(std::make_shared<Life>(Life{this})) {}

// A callback that has already locked its weak pointer keeps Life alive, so the null tells it that
// the lock is gone.
AppLock::~AppLock() { life_->lock = nullptr; }

AppLock& AppLock::shared() {
    // Deliberately never destroyed: the timer, the filters and a running authentication may
    // call back until the very end of the process.
    static AppLock* const instance =
        std::make_unique<AppLock>(std::make_unique<MainLoopClock>(), [] {
            return Settings::standard().lockMinutes();
        }).release();
    return *instance;
}

AppLock::Subscription AppLock::observe(std::function<void()> onChange) {
    auto token = std::make_shared<std::function<void()>>(std::move(onChange));
    observers_.push_back(token);
    return Subscription(std::move(token));
}

void AppLock::notify() {
    std::erase_if(observers_, [](const auto& observer) { return observer.expired(); });
    // A copy, so that an observer may subscribe or unsubscribe while being told.
    auto observers = observers_;
    for (const auto& weak : observers) {
        // Locking each entry in turn skips an observer that an earlier one has just unsubscribed,
        // and keeps a running one alive until it returns.
        if (auto observer = weak.lock()) (*observer)();
    }
}

void AppLock::start(Services services) {
    if (started_) return;
    started_ = true;
    services_ = std::move(services);
    if (services_.lockMinutes) lockMinutes_ = std::move(services_.lockMinutes);
    std::weak_ptr<Life> life = life_;

    if (services_.windows) {
        services_.windows->filterInput([life](const LockInput& input) {
            auto alive = life.lock();
            if (!alive || !alive->lock) return LockInput::Decision::pass;
            return alive->lock->filter(input);
        });
    }
    clock_->every(tickInterval, [life] {
        if (auto alive = life.lock(); alive && alive->lock) alive->lock->tick();
    });
    if (services_.notices) {
        services_.notices->watch([life] {
            auto alive = life.lock();
            if (!alive || !alive->lock) return;
            // A period of 0 means never, so it switches off locking on sleep too.
            if (alive->lock->lockMinutes_() > 0) alive->lock->lock();
        });
    }
}

LockInput::Decision AppLock::filter(const LockInput& input) {
    using Decision = LockInput::Decision;
    if (!locked_) {
        lastActivity_ = clock_->now();
        return Decision::pass;
    }
    // Pointer input reaches the windows (the overlay takes the clicks over a document) but
    // does not count as activity while locked.
    if (input.kind != LockInput::Kind::keyPress) return Decision::pass;
    if (isPassThroughShortcut(input)) return Decision::pass;
    if (input.key == LockInput::Key::enter) {
        // Enter during a running check is swallowed, so one password is tried at a time.
        return authenticating_ ? Decision::drop : Decision::unlock;
    }
    if (input.key == LockInput::Key::escape && input.toPasswordField) {
        cancelUnlock();
        return Decision::drop;
    }
    return input.toPasswordField ? Decision::toPasswordField : Decision::drop;
}

void AppLock::tick() {
    const int minutes = lockMinutes_();
    if (minutes < 1 || locked_) return;
    // With a period of 5 minutes and ticks falling 4:55 and 5:05 after the last input, the lock
    // comes at 5:05: up to one tick late.
    if (clock_->now() - lastActivity_ >= std::chrono::minutes(minutes)) lock();
}

void AppLock::lock() {
    if (locked_) return;
    locked_ = true;
    lastError_.reset();
    if (services_.windows) services_.windows->dropFocusAndDialogs();
    notify();
}

void AppLock::unlock(SecretText password) {
    if (!locked_ || authenticating_) return;
    if (!services_.authenticator) {
        lastError_ = _("Authentication is not available.");
        notify();
        return;
    }
    // Set before the call, because finish() ignores an answer that arrives while this is false,
    // even one given from within authenticate().
    authenticating_ = true;
    cancelled_ = false;
    notify();
    std::weak_ptr<Life> life = life_;
    services_.authenticator->authenticate(std::move(password),
                                          [life](Authenticator::Result result) {
                                              auto alive = life.lock();
                                              if (alive && alive->lock) alive->lock->finish(result);
                                          });
}

void AppLock::cancelUnlock() {
    if (!authenticating_ || cancelled_) return;
    // authenticating_ stays true until the answer arrives, so no new attempt can start in between.
    cancelled_ = true;
    if (services_.authenticator) services_.authenticator->cancel();
}

void AppLock::finish(const Authenticator::Result& result) {
    if (!authenticating_) return;
    using Kind = Authenticator::Result::Kind;
    // A success that arrives after a cancel counts as cancelled, and the documents stay hidden.
    const Kind kind = cancelled_ ? Kind::cancelled : result.kind;
    switch (kind) {
        case Kind::success:
            locked_ = false;
            lastError_.reset();
            // Input while locked was not recorded; without this, the next tick after a long lock
            // would lock again at once.
            lastActivity_ = clock_->now();
            break;
        case Kind::unavailable:
            lastError_ = result.message ? *result.message : _("Authentication is not available.");
            break;
        case Kind::failed:
            if (result.message) lastError_ = *result.message;
            break;
        case Kind::cancelled:
            lastError_.reset();
            break;
        case Kind::noAnswer:
            break;
    }
    // Both flags are cleared before observers run, so one of them may start a new attempt.
    authenticating_ = false;
    cancelled_ = false;
    notify();
}

}  // namespace tolva
