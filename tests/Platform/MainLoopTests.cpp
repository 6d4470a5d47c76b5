/*
 * Checks that MainLoop::invoke carries work from other threads to the thread running the main
 * loop, and runs it directly when already there. The tests post from a short-lived thread, join
 * it, and then iterate the default context themselves. The last test uses invoke as the executor
 * of a SettingsStore, so that observers are called on the loop.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Platform/MainLoop.hpp"
#include "Platform/SettingsStore.hpp"
#include "tests/Support/TempFolder.hpp"

using tolva::MainLoop;

namespace {

// Iterates the default main context until `done` or a second has passed.
template <class Done>
bool spinUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done() && std::chrono::steady_clock::now() < end) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, so work that finished in the last round before the deadline still counts.
    return done();
}

}  // namespace

TEST(MainLoop, WorkFromAnotherThreadRunsOnTheLoopInOrder) {
    const std::thread::id loopThread = std::this_thread::get_id();
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    // Joined before the loop is iterated, so all three pieces are queued by then and their order
    // is the order of posting.
    std::thread([&] {
        for (int i = 0; i < 3; ++i) {
            MainLoop::invoke([&, i] {
                ran.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    }).join();
    EXPECT_TRUE(ran.empty());  // nothing runs on the posting thread
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    for (auto id : threads) EXPECT_EQ(id, loopThread);
}

TEST(MainLoop, WorkOnTheLoopItselfRunsAtOnce) {
    bool outer = false;
    bool inner = false;
    MainLoop::invoke([&] {
        outer = true;
        MainLoop::invoke([&] { inner = true; });
        EXPECT_TRUE(inner);  // the loop's own thread: not deferred
    });
    ASSERT_TRUE(spinUntil([&] { return outer; }));
    EXPECT_TRUE(inner);
}

TEST(MainLoop, SettingsChangedOnAWorkerAreHeardOnTheLoop) {
    tolva::testing::TempFolder folder;
    tolva::SettingsStore store(folder / "s.ini");
    // Without this step the store would not know of the loop. The observer below relies on it to
    // be called on this thread.
    store.setExecutor(MainLoop::invoke);
    constexpr tolva::Setting<int> minutes{"minutes", 0};
    std::thread::id heardOn;
    int value = -1;
    auto watch = store.observe("minutes", [&] {
        heardOn = std::this_thread::get_id();
        value = store.value(minutes);
    });
    std::thread([&] { store.set(minutes, 5); }).join();
    // The worker has finished, yet the observer has not run: its call waits in the loop until
    // spinUntil iterates it.
    EXPECT_EQ(value, -1);
    ASSERT_TRUE(spinUntil([&] { return value == 5; }));
    EXPECT_EQ(heardOn, std::this_thread::get_id());
}
