/*
 * Runs LogindNotices against mock services on a private D-Bus and counts the notices it gives.
 * MockDesktop starts the bus and the mocks, and its methods make them send signals or change
 * properties. The fixture builds a watcher for each test, waits until it reports ready, and then
 * lets the main loop run so that signals can arrive. Later tests connect the notices to an
 * AppLock, and the last one runs with no bus that can be reached. Everything depends on the main
 * loop being iterated, since signals are delivered nowhere else.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/AppLock.hpp"
#include "Platform/LogindNotices.hpp"
#include "Platform/MainLoopClock.hpp"

namespace tolva {
namespace {

// Runs the main loop until `done` holds or `seconds` have passed.
template <typename Done>
bool iterateUntil(Done done, double seconds = 10) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // time limit.
    while (!done()) {
        if (g_get_monotonic_time() >= deadline) return false;
        // FALSE keeps this from blocking when no event is waiting, so the deadline is still
        // checked on a silent bus. The short sleep below stops the loop from using a whole
        // processor.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

void iterateFor(double seconds) {
    // The condition never holds, so this runs for the full time and the false result means
    // nothing.
    iterateUntil([] { return false; }, seconds);
}

// A private bus serving as both the system and the session bus, with python-dbusmock's
// logind and GNOME screen saver on it. The mocks are driven through their own control
// interface (emit a signal, change a property).
class MockDesktop {
  public:
    MockDesktop() {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        // Bringing the test bus up also points DBUS_SESSION_BUS_ADDRESS at it. The system bus
        // address has to be set by hand below.
        g_test_dbus_up(bus_);
        address_ = g_test_dbus_get_bus_address(bus_);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
        GError* error = nullptr;
        // A connection of its own, apart from the shared ones GIO hands out for the session and
        // system bus. The message bus flag makes it register with the daemon, without which calls
        // to named services could not be routed.
        control_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!control_) std::abort();
        logind_ = spawn({"--system", "--template", "logind"}, "org.freedesktop.login1");
        saver_ = spawn({"--template", "gnome_screensaver"}, "org.gnome.ScreenSaver");
        // Creates the session object c1, marked active. It has to come after spawn has seen the
        // logind name on the bus, and sessionProperty later changes this same object.
        call("org.freedesktop.login1", "/org/freedesktop/login1", "AddSession",
             g_variant_new("(ssusb)", "c1", "seat0", static_cast<guint32>(getuid()), "tester",
                           TRUE));
        // The mocked method ignores the process id and answers with c1 for any caller, so the test
        // process is found in a session even if it was started outside one.
        call("org.freedesktop.login1", "/org/freedesktop/login1", "AddMethod",
             g_variant_new_parsed("('org.freedesktop.login1.Manager', 'GetSessionByPID', 'u', "
                                  "'o', 'ret = \"/org/freedesktop/login1/session/c1\"')"));
    }
    ~MockDesktop() {
        for (GPid pid : {logind_, saver_}) {
            kill(pid, SIGTERM);
            // The mocks were spawned with G_SPAWN_DO_NOT_REAP_CHILD, so they have to be waited for
            // here or they would stay behind as zombies.
            waitpid(pid, nullptr, 0);
        }
        g_object_unref(control_);
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // logind sends this signal twice around a suspend: with true before the machine sleeps and
    // with false after it wakes.
    void prepareForSleep(bool sleeping) {
        call("org.freedesktop.login1", "/org/freedesktop/login1", "EmitSignal",
             g_variant_new_parsed("('org.freedesktop.login1.Manager', 'PrepareForSleep', 'b', "
                                  "[<%b>])",
                                  sleeping));
    }
    void sessionProperty(const char* name, bool value) {
        // UpdateProperties stores the value and also emits PropertiesChanged, which is how a
        // subscriber hears of it. Setting "Active" to false thus looks like a switch to another
        // user's session.
        call("org.freedesktop.login1", "/org/freedesktop/login1/session/c1", "UpdateProperties",
             g_variant_new_parsed("('org.freedesktop.login1.Session', {%s: <%b>})", name, value));
    }
    void screenSaver(bool active) {
        call("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "EmitSignal",
             g_variant_new_parsed("('org.gnome.ScreenSaver', 'ActiveChanged', 'b', [<%b>])",
                                  active));
    }

  private:
    GPid spawn(std::initializer_list<const char*> arguments, const char* name) {
        std::vector<char*> argv{const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-m"),
                                const_cast<char*>("dbusmock")};
        for (const char* a : arguments) argv.push_back(const_cast<char*>(a));
        // g_spawn_async finds the end of the arguments by this null entry.
        argv.push_back(nullptr);
        GPid pid = 0;
        GError* error = nullptr;
        if (!g_spawn_async(
                nullptr, argv.data(), nullptr,
                static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
                nullptr, nullptr, &pid, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return 0;
        }
        // A started process is not yet a service. Calls made before it owns its name would fail,
        // so this polls the bus daemon until NameHasOwner says yes. A failed call counts as not
        // owned yet and is tried again.
        const bool up = iterateUntil([&] {
            GVariant* reply = g_dbus_connection_call_sync(
                control_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            // g_variant_get writes a gboolean, which is as wide as an int. A C++ bool would be too
            // small to receive it.
            gboolean owned = FALSE;
            if (reply) {
                g_variant_get(reply, "(b)", &owned);
                g_variant_unref(reply);
            }
            return owned == TRUE;
        });
        EXPECT_TRUE(up) << name;
        return pid;
    }
    void call(const char* name, const char* path, const char* method, GVariant* arguments) {
        GError* error = nullptr;
        // The call takes over the floating reference of the arguments, so callers pass a newly
        // built variant and never release it. Being synchronous, it returns after the mock has
        // answered, and an error becomes a test failure that does not stop the test.
        GVariant* reply = g_dbus_connection_call_sync(
            control_, name, path, "org.freedesktop.DBus.Mock", method, arguments, nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (reply) g_variant_unref(reply);
        if (error) {
            ADD_FAILURE() << method << ": " << error->message;
            g_error_free(error);
        }
    }

    GTestDBus* bus_ = nullptr;
    std::string address_;
    GDBusConnection* control_ = nullptr;
    GPid logind_ = 0;
    GPid saver_ = 0;
};

class LogindNoticesTest : public ::testing::Test {
  protected:
    // One desktop serves the whole suite, so what a test changes in the mocks is still there for
    // the next. That is why tests that set "Active" to false set it back to true.
    static void SetUpTestSuite() { desktop_ = std::make_unique<MockDesktop>(); }
    static void TearDownTestSuite() { desktop_.reset(); }

    // Starts watching and waits until every service has been looked for.
    void startWatching() {
        bool ready = false;
        notices_ = std::make_unique<LogindNotices>([&] { ready = true; });
        notices_->watch([this] { ++count_; });
        // A signal sent before the subscriptions exist is lost, so no test may emit anything until
        // this wait is over.
        ASSERT_TRUE(iterateUntil([&] { return ready; }));
    }
    // Waits long enough for a signal sent now to arrive.
    int noticesAfter(double seconds = 0.3) {
        // That nothing arrives can only be shown by waiting a fixed time. The count returned runs
        // from the start of the test, not from this call.
        iterateFor(seconds);
        return count_;
    }
    void TearDown() override {
        notices_.reset();
        iterateFor(0.05);  // lets GIO drop the subscriptions' references
    }

    static std::unique_ptr<MockDesktop> desktop_;
    std::unique_ptr<LogindNotices> notices_;
    int count_ = 0;
};

std::unique_ptr<MockDesktop> LogindNoticesTest::desktop_;

TEST_F(LogindNoticesTest, SleepNoticeOnlyWhenGoingToSleep) {
    startWatching();
    desktop_->prepareForSleep(false);  // waking up
    EXPECT_EQ(noticesAfter(), 0);
    desktop_->prepareForSleep(true);
    EXPECT_TRUE(iterateUntil([&] { return count_ == 1; }));
    // The wait above ends at the first notice. Running on for a while shows that one signal does
    // not give a second.
    EXPECT_EQ(noticesAfter(), 1);
}

TEST_F(LogindNoticesTest, SessionNoticeOnlyWhenItTurnsInactive) {
    startWatching();
    // This also arrives as a property change of the session, but of another property, so it must
    // not count. Nor must "Active" being reported as true.
    desktop_->sessionProperty("IdleHint", false);
    desktop_->sessionProperty("Active", true);
    EXPECT_EQ(noticesAfter(), 0);
    desktop_->sessionProperty("Active", false);
    EXPECT_TRUE(iterateUntil([&] { return count_ == 1; }));
    desktop_->sessionProperty("Active", true);  // switched back
    EXPECT_EQ(noticesAfter(), 1);
}

TEST_F(LogindNoticesTest, ScreenSaverNoticeWhenItComesOn) {
    startWatching();
    desktop_->screenSaver(false);
    EXPECT_EQ(noticesAfter(), 0);
    desktop_->screenSaver(true);
    EXPECT_TRUE(iterateUntil([&] { return count_ == 1; }));
}

TEST_F(LogindNoticesTest, NoticesGoneWithTheWatcher) {
    startWatching();
    // The callback given to watch would still raise count_ if a subscription outlived the watcher,
    // so signals sent after this must leave it at 0.
    notices_.reset();
    desktop_->prepareForSleep(true);
    desktop_->screenSaver(true);
    EXPECT_EQ(noticesAfter(), 0);
}

TEST_F(LogindNoticesTest, LockFollowsTheNoticesOnlyWithAPeriod) {
    for (int minutes : {0, 5}) {
        bool ready = false;
        // The function gives the lock its period in minutes. With 0 neither notice may lock, with
        // 5 the sleep notice must.
        AppLock lock(std::make_unique<MainLoopClock>(), [minutes] { return minutes; });
        AppLock::Services services;
        services.notices = std::make_unique<LogindNotices>([&] { ready = true; });
        lock.start(std::move(services));
        ASSERT_TRUE(iterateUntil([&] { return ready; }));

        desktop_->prepareForSleep(true);
        EXPECT_EQ(iterateUntil([&] { return lock.isLocked(); }, 1.0), minutes > 0) << minutes;
        if (lock.isLocked()) {
            continue;
        }
        // Reached in the pass with 0 minutes, as the pass with 5 has already locked and moved on.
        desktop_->sessionProperty("Active", false);
        EXPECT_FALSE(iterateUntil([&] { return lock.isLocked(); }, 0.5)) << minutes;
        desktop_->sessionProperty("Active", true);
    }
    // And the session switch alone locks with a period.
    bool ready = false;
    // A new lock, because the one with a period in the loop was locked by the sleep notice before
    // the session switch could be tried.
    AppLock lock(std::make_unique<MainLoopClock>(), [] { return 1; });
    AppLock::Services services;
    services.notices = std::make_unique<LogindNotices>([&] { ready = true; });
    lock.start(std::move(services));
    ASSERT_TRUE(iterateUntil([&] { return ready; }));
    desktop_->sessionProperty("Active", false);
    EXPECT_TRUE(iterateUntil([&] { return lock.isLocked(); }));
    desktop_->sessionProperty("Active", true);
}

// Without any bus to reach, watching is quietly empty.
TEST(LogindNoticesWithoutBusTest, MissingBusIsNoError) {
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = session ? session : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tolva-test-bus", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tolva-test-bus", 1);
    bool ready = false;
    int count = 0;
    {
        LogindNotices notices([&] { ready = true; });
        notices.watch([&] { ++count; });
        // The ready callback has to come even though both connections fail, or whoever waits for
        // it would wait forever.
        EXPECT_TRUE(iterateUntil([&] { return ready; }));
    }
    EXPECT_EQ(count, 0);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (session) {
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

}  // namespace
}  // namespace tolva
