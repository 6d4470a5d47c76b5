/*
 * Runs a settings store over an INI file in a temporary folder, with settings declared once as
 * key, default and, for numbers, an optional range. Reads go from the stored text to a typed value
 * or the default. Writes that change the text send a notice to the key's observers, at once or
 * through the installed executor, which here only queues it so that a test decides when and on
 * which thread it runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/SettingsStore.hpp"
#include "tests/Support/TempFolder.hpp"

using tolva::Setting;
using tolva::SettingsStore;
using tolva::testing::TempFolder;

namespace {

constexpr Setting<std::string> colour{"colour", "red"};
// The default is 16 and the range 13 to 22. The range acts in clamp() alone: value() returns a
// stored 40 as it is.
constexpr Setting<double> size{"size", 16, 13, 22};
constexpr Setting<int> count{"count", 3};
constexpr Setting<bool> flag{"flag", true};

}  // namespace

TEST(SettingsStore, TypedReadsFallBackToTheDeclaredDefault) {
    TempFolder folder;
    tolva::testing::writeFile(folder / "s.ini",
                              "[settings]\ncolour=blue\nsize=big\ncount=7\nflag=0\n");
    SettingsStore store(folder / "s.ini");
    EXPECT_EQ(store.value(colour), "blue");
    EXPECT_EQ(store.value(size), 16);  // unreadable: the default
    EXPECT_EQ(store.stored(size), std::nullopt);
    EXPECT_EQ(store.value(count), 7);
    EXPECT_FALSE(store.value(flag));
    EXPECT_EQ(store.text("size"), "big");

    // A refused write leaves the old text in place, even text that cannot be read as a number.
    EXPECT_FALSE(store.set(size, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(store.text("size"), "big");
    EXPECT_TRUE(store.set(size, 40.0));  // kept as written: readers clamp
    EXPECT_EQ(store.value(size), 40);
    EXPECT_EQ(size.clamp(40), 22);
    EXPECT_EQ(size.clamp(8), 13);
    EXPECT_EQ(size.clamp(16.5), 16.5);
    EXPECT_EQ(count.clamp(-5), -5);  // no range declared
    EXPECT_TRUE(store.remove(colour));
    EXPECT_EQ(store.value(colour), "red");
}

TEST(SettingsStore, NoticesGoThroughTheInstalledExecutor) {
    TempFolder folder;
    SettingsStore store(folder / "s.ini");
    std::vector<std::string> heard;
    auto watch =
        store.observe("count", [&] { heard.push_back(std::to_string(store.value(count))); });

    store.set(count, 1);  // no executor: at once
    EXPECT_EQ(heard, std::vector<std::string>{"1"});

    std::vector<std::function<void()>> queued;
    store.setExecutor([&](std::function<void()> notice) { queued.push_back(std::move(notice)); });
    store.set(count, 2);
    store.set(count, 2);     // same text: no notice
    store.set(flag, false);  // nobody listens: nothing queued
    EXPECT_EQ(heard.size(), 1u);
    // Of the three writes only the first queued a notice: the second changed nothing and the third
    // has no observer.
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_EQ(heard, (std::vector<std::string>{"1", "2"}));

    // A notice whose subscription ends before it runs is dropped.
    store.set(count, 3);
    ASSERT_EQ(queued.size(), 2u);
    watch.reset();
    queued[1]();
    EXPECT_EQ(heard.size(), 2u);
}

TEST(SettingsStore, NoticesOfAChangeOnAWorkerRunWhereTheExecutorSays) {
    TempFolder folder;
    SettingsStore store(folder / "s.ini");
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::function<void()>> queued;
    std::mutex mutex;
    store.setExecutor([&](std::function<void()> notice) {
        // The executor is called on the thread that made the change, so the queue needs the lock.
        std::lock_guard lock(mutex);
        queued.push_back(std::move(notice));
    });
    std::thread::id heardOn;
    auto watch = store.observe("colour", [&] { heardOn = std::this_thread::get_id(); });
    // Joining before the queue is read lets the main thread go on without the lock.
    std::thread([&] { store.set(colour, std::string("green")); }).join();
    // A default-constructed id belongs to no thread, so equality means that the observer has not
    // run yet.
    EXPECT_EQ(heardOn, std::thread::id());
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_EQ(heardOn, mainThread);
}
