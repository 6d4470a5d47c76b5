/*
 * Runs the launch tasks against fakes that write into one shared log, so that the order of calls
 * can be checked across separate objects. The rig owns the log, the lock, the settings and the
 * fake desktop, and passes the launch a factory that counts how often the lock services are made.
 * One test launches twice on the same rig; the other uses a fresh rig for each stored theme.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Shell/LaunchTasks.hpp"
#include "App/Shell/Settings.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

using testing::TempFolder;

// Every call of the launch, in order, as one log.
struct Log {
    std::vector<std::string> calls;
};

struct FakeWindows : LockWindows {
    // Starts out uninitialised, as in the other fakes: it must point at the rig's log before the
    // first call.
    Log* log;
    void filterInput(std::function<LockInput::Decision(const LockInput&)>) override {
        log->calls.push_back("lock filter");
    }
    void dropFocusAndDialogs() override {}
};

struct FakeNotices : SessionNotices {
    Log* log;
    void watch(std::function<void()>) override { log->calls.push_back("lock notices"); }
};

struct FakeClock : Clock {
    Log* log;
    TimePoint now() const override { return {}; }
    // Only the call is logged. The callback is dropped and now() stands still, so no timed work
    // runs during these tests.
    void every(std::chrono::seconds, std::function<void()>) override {
        log->calls.push_back("lock timer");
    }
};

struct FakeDesktop : LaunchTasks::Desktop {
    Log* log;
    void claimDefaultApp() override { log->calls.push_back("claim"); }
    void setDarkAppearance(bool dark) override { log->calls.push_back(dark ? "dark" : "light"); }
};

struct Rig {
    // Declared first because members are built in this order: the constructor of the lock already
    // needs the address of the log, through clock(). The folder must likewise exist before the
    // settings file is placed in it.
    Log log;
    TempFolder folder;
    Settings settings{folder / "settings.ini"};
    AppLock lock;
    FakeDesktop desktop;
    int servicesMade = 0;

    // Calling a member function this early is fine only because clock() touches nothing but the
    // log.
    Rig() : lock(clock(), [] { return 0; }) { desktop.log = &log; }

    std::unique_ptr<Clock> clock() {
        auto fake = std::make_unique<FakeClock>();
        fake->log = &log;
        return fake;
    }
    void launch() {
        LaunchTasks::run(
            lock,
            [this] {
                ++servicesMade;
                log.calls.push_back("lock services");
                AppLock::Services services;
                // The log is set while the pointer still has the fake's own type, before it moves
                // into the services.
                auto windows = std::make_unique<FakeWindows>();
                windows->log = &log;
                auto notices = std::make_unique<FakeNotices>();
                notices->log = &log;
                services.windows = std::move(windows);
                services.notices = std::move(notices);
                return services;
            },
            desktop, settings);
    }
};

TEST(LaunchTasksTest, LockThenClaimThenAppearanceAndASecondStartInstallsNothing) {
    Rig rig;
    rig.launch();
    EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"lock services", "lock filter", "lock timer",
                                                       "lock notices", "claim", "light"}));
    EXPECT_TRUE(rig.lock.isStarted());

    // Emptied so that the second list holds the second launch alone. The lock's entries must be
    // absent from it, while the claim and the appearance are repeated.
    rig.log.calls.clear();
    rig.launch();
    EXPECT_EQ(rig.servicesMade, 1);
    EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"claim", "light"}));
}

TEST(LaunchTasksTest, AppearanceFollowsTheStoredTheme) {
    struct Case {
        std::optional<const char*> theme;
        std::optional<const char*> appearance;
        bool dark;
    };
    // Theme names are matched with their case: "roast" is dark, "Roast" is not. For "coffee" the
    // stored appearance decides.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {"roast", std::nullopt, true},
        {"sky", std::nullopt, false},
        {"ink", std::nullopt, true},
        {"", std::nullopt, false},
        {"Roast", std::nullopt, false},
        {"coffee", "dark", true},
        {"coffee", "light", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.theme.value_or("(none)")) + " / " +
                     c.appearance.value_or("(none)"));
        Rig rig;
        // Unset values are not written at all, so the first row runs on settings that were never
        // stored.
        if (c.theme) rig.settings.setTheme(*c.theme);
        if (c.appearance) rig.settings.setAppearance(*c.appearance);
        rig.launch();
        // The appearance is the last step of a launch, so the end of the log shows it whatever the
        // lock logged before.
        EXPECT_EQ(rig.log.calls.back(), c.dark ? "dark" : "light");
        EXPECT_EQ(LaunchTasks::startsDark(rig.settings), c.dark);
    }
}

}  // namespace
}  // namespace tolva
