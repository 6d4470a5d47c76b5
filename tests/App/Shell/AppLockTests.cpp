/*
 * Drives AppLock without a real clock, window, session or password service. A Rig hands the lock
 * fakes that record the timer steps, input filters, session watchers and authentication callbacks
 * they are given. Each test then plays the outside world by running a recorded callback itself and
 * reads back the lock's state and the counters. Time moves only when a test changes the clock
 * value, so a day of idleness needs no waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Shell/AppLock.hpp"

using namespace std::chrono_literals;

namespace tolva {
namespace {

using Decision = LockInput::Decision;
using Kind = Authenticator::Result::Kind;

// AppLock takes ownership of its clock, so the fake keeps its state behind pointers into the test,
// which can still move the time and reach the timers afterwards. Both pointers must be set before
// the lock uses the clock.
struct FakeClock : Clock {
    TimePoint* current;
    std::vector<std::pair<std::chrono::seconds, std::function<void()>>>* timers;
    TimePoint now() const override { return *current; }
    void every(std::chrono::seconds interval, std::function<void()> step) override {
        timers->emplace_back(interval, std::move(step));
    }
};

struct FakeAuthenticator : Authenticator {
    std::vector<std::string>* passwords;
    std::vector<std::function<void(Result)>>* pending;
    int* cancels;
    // Gives no answer here: the callback waits in pending until the test picks a result, which
    // holds the lock in its authenticating state for as long as the test needs.
    void authenticate(SecretText password, std::function<void(Result)> done) override {
        passwords->emplace_back(password.c_str(), password.size());
        pending->push_back(std::move(done));
    }
    // Leaves the pending callback in place, so a test can still deliver an answer after a cancel.
    void cancel() override { ++*cancels; }
};

struct FakeNotices : SessionNotices {
    std::vector<std::function<void()>>* watchers;
    void watch(std::function<void()> notice) override { watchers->push_back(std::move(notice)); }
};

struct FakeWindows : LockWindows {
    std::vector<std::function<Decision(const LockInput&)>>* filters;
    int* drops;
    void filterInput(std::function<Decision(const LockInput&)> filter) override {
        filters->push_back(std::move(filter));
    }
    void dropFocusAndDialogs() override { ++*drops; }
};

// A lock over fakes whose calls the test reads back.
struct Rig {
    // The fakes hold the addresses of these fields and the lambdas capture this, so a Rig has to
    // stay where it was built.
    Clock::TimePoint now{};
    int minutes = 0;
    std::vector<std::pair<std::chrono::seconds, std::function<void()>>> timers;
    std::vector<std::string> passwords;
    std::vector<std::function<void(Authenticator::Result)>> pending;
    int cancels = 0;
    std::vector<std::function<void()>> watchers;
    std::vector<std::function<Decision(const LockInput&)>> filters;
    int drops = 0;
    int changes = 0;

    // Declared after the state above, so both are destroyed before the fields their callbacks
    // write to: first the subscription, then the lock.
    std::unique_ptr<AppLock> lock;
    AppLock::Subscription subscription;

    explicit Rig(bool withAuthenticator = true) {
        auto clock = std::make_unique<FakeClock>();
        clock->current = &now;
        clock->timers = &timers;
        // The period is read through the lambda, so a test can set minutes after the rig exists
        // and the next tick follows it.
        lock = std::make_unique<AppLock>(std::move(clock), [this] { return minutes; });
        lock->start(services(withAuthenticator));
        subscription = lock->observe([this] { ++changes; });
    }

    // Builds new fakes on every call but points them at the same vectors and counters, so anything
    // installed by a second start() would show up as a second entry.
    AppLock::Services services(bool withAuthenticator = true) {
        AppLock::Services s;
        auto windows = std::make_unique<FakeWindows>();
        windows->filters = &filters;
        windows->drops = &drops;
        s.windows = std::move(windows);
        auto notices = std::make_unique<FakeNotices>();
        notices->watchers = &watchers;
        s.notices = std::move(notices);
        if (withAuthenticator) {
            auto authenticator = std::make_unique<FakeAuthenticator>();
            authenticator->passwords = &passwords;
            authenticator->pending = &pending;
            authenticator->cancels = &cancels;
            s.authenticator = std::move(authenticator);
        }
        return s;
    }

    // The timer step as the main loop would run it.
    void advance(std::chrono::seconds by) {
        now += by;
        // Runs each recorded step once, whatever its interval: advance(120s) is one tick at the
        // new time, not twelve.
        for (auto& timer : timers) timer.second();
    }
    void answer(Authenticator::Result result) {
        ASSERT_FALSE(pending.empty());
        // The callback leaves the queue before it runs, so one that starts another request would
        // append to a consistent queue.
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(std::move(result));
    }
};

LockInput key(char32_t character, unsigned modifiers = 0,
              LockInput::Key which = LockInput::Key::other, bool toField = false) {
    LockInput input;
    input.kind = LockInput::Kind::keyPress;
    input.character = character;
    input.modifiers = modifiers;
    input.key = which;
    input.toPasswordField = toField;
    return input;
}

LockInput pointer(LockInput::Kind kind) {
    LockInput input;
    input.kind = kind;
    return input;
}

TEST(AppLockTest, ChoicesAreTheOfferedMinutes) {
    EXPECT_EQ(AppLock::choices, (std::array<int, 6>{0, 1, 5, 15, 30, 60}));
}

// Ctrl with q, h or m passes, even from the password field, but one more modifier is enough to
// drop it, Caps Lock included. Enter asks for an unlock with or without Shift. The other keys go
// to the field when aimed at it and are dropped otherwise, except Escape, which is dropped even
// there.
TEST(AppLockTest, FilterWhileLocked) {
    constexpr unsigned ctrl = LockInput::control;
    struct Case {
        const char* name;
        LockInput input;
        Decision expected;
    };
    const Case cases[] = {
        {"mouse press passes", pointer(LockInput::Kind::mousePress), Decision::pass},
        {"scroll passes", pointer(LockInput::Kind::scroll), Decision::pass},
        {"ctrl+q quits", key(U'q', ctrl), Decision::pass},
        {"ctrl+h", key(U'h', ctrl), Decision::pass},
        {"ctrl+m", key(U'm', ctrl), Decision::pass},
        {"ctrl+q in the password field", key(U'q', ctrl, LockInput::Key::other, true),
         Decision::pass},
        {"ctrl+shift+q", key(U'q', ctrl | LockInput::shift), Decision::drop},
        {"ctrl+q with caps lock", key(U'q', ctrl | LockInput::capsLock), Decision::drop},
        {"ctrl+alt+q", key(U'q', ctrl | LockInput::alt), Decision::drop},
        {"ctrl+super+m", key(U'm', ctrl | LockInput::super), Decision::drop},
        {"plain q", key(U'q'), Decision::drop},
        {"ctrl+w", key(U'w', ctrl), Decision::drop},
        {"ctrl+shift+l", key(U'l', ctrl | LockInput::shift), Decision::drop},
        {"a letter outside the field", key(U'a'), Decision::drop},
        {"a letter for the field", key(U'a', 0, LockInput::Key::other, true),
         Decision::toPasswordField},
        {"ctrl+w for the field stays in the field", key(U'w', ctrl, LockInput::Key::other, true),
         Decision::toPasswordField},
        {"escape while idle", key(0, 0, LockInput::Key::escape, true), Decision::drop},
        {"return", key(U'\r', 0, LockInput::Key::enter), Decision::unlock},
        {"keypad enter in the field", key(U'\r', 0, LockInput::Key::enter, true), Decision::unlock},
        {"return with shift", key(U'\r', LockInput::shift, LockInput::Key::enter),
         Decision::unlock},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.lock->lock();
        EXPECT_EQ(rig.filters.at(0)(c.input), c.expected) << c.name;
        // Decision::unlock is an answer to the caller, not the unlock itself: the lock stays shut
        // until unlock() is called and succeeds.
        EXPECT_TRUE(rig.lock->isLocked()) << c.name;
    }
}

// The input at 50 s starts the idle period again, so with one minute set the lock comes at 110 s.
// If the input were not recorded, the tick at 100 s would already lock.
TEST(AppLockTest, InputWhileUnlockedPassesAndRecordsActivity) {
    for (const auto& input : {key(U'w', LockInput::control), pointer(LockInput::Kind::mousePress),
                              pointer(LockInput::Kind::scroll), key(0, 0, LockInput::Key::enter)}) {
        Rig rig;
        rig.minutes = 1;
        rig.advance(50s);
        EXPECT_EQ(rig.filters.at(0)(input), Decision::pass);
        rig.advance(50s);  // 100 s since start, 50 s since the input
        EXPECT_FALSE(rig.lock->isLocked());
        rig.advance(10s);
        EXPECT_TRUE(rig.lock->isLocked());
    }
}

TEST(AppLockTest, UnlockRestartsThePeriod) {
    Rig rig;
    rig.lock->lock();
    rig.advance(120s);
    rig.lock->unlock(SecretText("pw"));
    rig.answer({Kind::success, {}});
    // The unlock itself restarts the period, so one minute after it the lock comes back.
    rig.minutes = 1;
    // The unlock came at 120 s, so the ticks at 170 s and 180 s see 50 s and 60 s idle. Counted
    // from the rig's start, the first of them would already be past the minute.
    rig.advance(50s);
    EXPECT_FALSE(rig.lock->isLocked());
    rig.advance(10s);
    EXPECT_TRUE(rig.lock->isLocked());
}

// The filter reports unlock without starting anything, so the test calls unlock() itself. Until
// the answer arrives, Enter is dropped and a direct unlock() never reaches the authenticator. A
// failed answer makes Enter work again.
TEST(AppLockTest, ReturnStartsOneUnlockAtATime) {
    Rig rig;
    rig.lock->lock();
    ASSERT_EQ(rig.filters.at(0)(key(U'\r', 0, LockInput::Key::enter)), Decision::unlock);
    rig.lock->unlock(SecretText("first"));
    EXPECT_TRUE(rig.lock->isAuthenticating());
    EXPECT_EQ(rig.filters.at(0)(key(U'\r', 0, LockInput::Key::enter)), Decision::drop);
    rig.lock->unlock(SecretText("second"));  // the button while the prompt runs
    EXPECT_EQ(rig.passwords, std::vector<std::string>{"first"});
    rig.answer({Kind::failed, "Authentication failure"});
    EXPECT_FALSE(rig.lock->isAuthenticating());
    EXPECT_EQ(rig.filters.at(0)(key(U'\r', 0, LockInput::Key::enter)), Decision::unlock);
}

// The limit is inclusive: with one minute set, 59 s stays open and 60 s locks. Zero and negative
// periods do not lock even after a day.
TEST(AppLockTest, TickLocksAfterThePeriod) {
    struct Case {
        const char* name;
        int minutes;
        std::chrono::seconds idle;
        bool locked;
    };
    const Case cases[] = {
        {"1 minute, 59 s idle", 1, 59s, false},
        {"1 minute, 60 s idle", 1, 60s, true},
        {"5 minutes, 299 s idle", 5, 299s, false},
        {"5 minutes, 300 s idle", 5, 300s, true},
        {"never, a day idle", 0, 86400s, false},
        {"a negative stored period is never", -3, 86400s, false},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.minutes = c.minutes;
        rig.now += c.idle;
        rig.lock->tick();
        EXPECT_EQ(rig.lock->isLocked(), c.locked) << c.name;
    }
}

// At 610 s idle a period of 15 minutes still needs 900 s. At 620 s a period of 5 minutes needs 300
// s, so the next tick locks: changing the setting does not restart the idle count.
TEST(AppLockTest, TimerRunsEveryTenSecondsAndReadsThePeriodEachTime) {
    Rig rig;
    ASSERT_EQ(rig.timers.size(), 1u);
    EXPECT_EQ(rig.timers[0].first, 10s);
    rig.advance(600s);
    EXPECT_FALSE(rig.lock->isLocked());
    rig.minutes = 15;  // chosen in the settings while the application runs
    rig.advance(10s);
    EXPECT_FALSE(rig.lock->isLocked());
    rig.minutes = 5;
    rig.advance(10s);
    EXPECT_TRUE(rig.lock->isLocked());
}

// The clock has not moved since the rig was built, so the notice locks with no idle time at all.
// The period counts only as on or off here: 0 ignores the notice, 1 and 5 both lock.
TEST(AppLockTest, SleepAndSessionNoticesLockOnlyWithAPeriod) {
    for (int minutes : {0, 1, 5}) {
        Rig rig;
        rig.minutes = minutes;
        ASSERT_EQ(rig.watchers.size(), 1u);
        rig.watchers[0]();
        EXPECT_EQ(rig.lock->isLocked(), minutes > 0) << minutes;
    }
}

TEST(AppLockTest, UnlockOutcomes) {
    // Texts as plain pointers (nullptr: none), so that the table stays a literal.
    struct Case {
        const char* name;
        Kind kind;
        const char* message;
        bool locked;
        const char* lastError;
    };
    const Case cases[] = {
        {"success", Kind::success, nullptr, false, nullptr},
        {"unavailable with the service's words", Kind::unavailable, "Module is unknown", true,
         "Module is unknown"},
        {"unavailable without words", Kind::unavailable, nullptr, true,
         "Authentication is not available."},
        {"failed", Kind::failed, "Authentication failure", true, "Authentication failure"},
        {"cancelled", Kind::cancelled, nullptr, true, nullptr},
        {"no answer keeps the earlier message", Kind::noAnswer, nullptr, true, "earlier"},
    };
    auto text = [](const char* p) { return p ? std::optional<std::string>(p) : std::nullopt; };
    for (const auto& c : cases) {
        Rig rig;
        rig.lock->lock();
        // An earlier failure, to see which outcomes replace or clear it.
        rig.lock->unlock(SecretText("x"));
        rig.answer({Kind::failed, "earlier"});
        ASSERT_EQ(rig.lock->lastError(), "earlier");

        // The noAnswer row also shows that beginning a new attempt does not lose the earlier
        // message.
        rig.lock->unlock(SecretText("pw"));
        ASSERT_TRUE(rig.lock->isAuthenticating());
        rig.answer({c.kind, text(c.message)});
        EXPECT_EQ(rig.lock->isLocked(), c.locked) << c.name;
        EXPECT_EQ(rig.lock->lastError(), text(c.lastError)) << c.name;
        EXPECT_FALSE(rig.lock->isAuthenticating()) << c.name;
    }
}

// The refusal is immediate, with no callback to wait for, and its message is the one used for an
// unavailable service that gives no words.
TEST(AppLockTest, WithoutAnAuthenticatorUnlockingIsNotAvailable) {
    Rig rig(false);
    rig.lock->lock();
    rig.lock->unlock(SecretText("pw"));
    EXPECT_TRUE(rig.lock->isLocked());
    EXPECT_FALSE(rig.lock->isAuthenticating());
    EXPECT_EQ(rig.lock->lastError(), "Authentication is not available.");
}

// Escape is dropped as input, but during an authentication it also calls cancel() on the
// authenticator. The answer arrives anyway, and then a late success must not open the lock, nor a
// late failure leave a message.
TEST(AppLockTest, CancelShowsNothingEvenWhenTheServiceAnswersLater) {
    for (auto answer : {Kind::failed, Kind::success}) {
        Rig rig;
        rig.lock->lock();
        rig.lock->unlock(SecretText("pw"));
        EXPECT_EQ(rig.filters.at(0)(key(0, 0, LockInput::Key::escape, true)), Decision::drop);
        EXPECT_EQ(rig.cancels, 1);
        rig.answer({answer, "Authentication failure"});
        EXPECT_TRUE(rig.lock->isLocked());
        EXPECT_EQ(rig.lock->lastError(), std::nullopt);
        EXPECT_FALSE(rig.lock->isAuthenticating());
    }
}

TEST(AppLockTest, UnlockWhenNotLockedDoesNothing) {
    Rig rig;
    rig.lock->unlock(SecretText("pw"));
    EXPECT_TRUE(rig.passwords.empty());
    EXPECT_EQ(rig.changes, 0);
}

TEST(AppLockTest, LockingTwiceChangesNothingTheSecondTime) {
    Rig rig;
    rig.lock->lock();
    EXPECT_EQ(rig.drops, 1);
    EXPECT_EQ(rig.changes, 1);
    rig.lock->lock();
    EXPECT_EQ(rig.drops, 1);
    EXPECT_EQ(rig.changes, 1);
}

TEST(AppLockTest, LockClearsTheLastError) {
    Rig rig;
    rig.lock->lock();
    rig.lock->unlock(SecretText("pw"));
    rig.answer({Kind::failed, "Authentication failure"});
    rig.lock->unlock(SecretText("pw"));
    rig.answer({Kind::success, {}});
    rig.lock->lock();
    EXPECT_EQ(rig.lock->lastError(), std::nullopt);
}

TEST(AppLockTest, ObserversHearEveryChangeUntilTheyLetGo) {
    Rig rig;
    int other = 0;
    auto subscription = rig.lock->observe([&] { ++other; });
    rig.lock->lock();                    // locked
    rig.lock->unlock(SecretText("pw"));  // authenticating
    subscription.reset();
    // A success ends the authentication and opens the lock as one change, not two. The rig
    // therefore counts 3, and the other observer, let go before the answer, counts 2.
    rig.answer({Kind::success, {}});  // unlocked
    EXPECT_EQ(rig.changes, 3);
    EXPECT_EQ(other, 2);
}

TEST(AppLockTest, StartInstallsOnce) {
    Rig rig;
    EXPECT_TRUE(rig.lock->isStarted());
    rig.lock->start(rig.services());
    EXPECT_EQ(rig.filters.size(), 1u);
    EXPECT_EQ(rig.timers.size(), 1u);
    EXPECT_EQ(rig.watchers.size(), 1u);
}

// The constructor's function says 0, the first start() brings one that says 1 and the second
// start() one that says 0. A lock after 60 s is possible only with the middle one in force.
TEST(AppLockTest, StartTakesTheProgramsLockPeriodOnce) {
    Clock::TimePoint now{};
    std::vector<std::pair<std::chrono::seconds, std::function<void()>>> timers;
    auto clock = std::make_unique<FakeClock>();
    clock->current = &now;
    clock->timers = &timers;
    AppLock lock(std::move(clock), [] { return 0; });
    AppLock::Services services;
    services.lockMinutes = [] { return 1; };
    lock.start(std::move(services));
    AppLock::Services later;
    later.lockMinutes = [] { return 0; };
    lock.start(std::move(later));  // ignored, period and all
    now += 60s;
    timers.at(0).second();
    EXPECT_TRUE(lock.isLocked());
}

TEST(AppLockTest, CallbacksAfterTheLockIsGoneAreDropped) {
    Rig rig;
    rig.lock->lock();
    rig.lock->unlock(SecretText("pw"));
    auto done = std::move(rig.pending.front());
    auto filter = rig.filters.at(0);
    auto tick = rig.timers.at(0).second;
    auto notice = rig.watchers.at(0);
    rig.subscription.reset();
    rig.lock.reset();
    // None of these may touch the destroyed lock. The filter now passes U'a', which it drops while
    // locked, so input is not held back once the lock is gone.
    done({Kind::success, {}});
    tick();
    notice();
    EXPECT_EQ(filter(key(U'a')), Decision::pass);
}

}  // namespace
}  // namespace tolva
