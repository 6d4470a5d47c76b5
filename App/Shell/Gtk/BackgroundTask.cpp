/*
 * Each run starts a thread recorded in a shared, mutex-guarded list; the thread does its work,
 * posts the completion to the main loop and then flags itself finished. The next run sweeps out
 * flagged entries, and joinAll empties the list.
 */
#include "App/Shell/Gtk/BackgroundTask.hpp"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

#include "Platform/MainLoop.hpp"

namespace tolva {

namespace {

struct Running {
    std::atomic<bool> finished{false};
    // Declared after the flag so that it is destroyed, and thereby joined, first, while the flag
    // the thread writes still exists.
    std::jthread thread;
};

struct Registry {
    std::mutex mutex;
    // A list keeps its elements in place, even when spliced, so the reference each thread holds
    // stays valid.
    std::list<Running> tasks;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void BackgroundTask::run(std::function<void(std::stop_token)> work,
                         std::function<void()> completion, std::weak_ptr<void> receiver) {
    Registry& tasks = registry();
    std::list<Running> finished;  // joined when this call returns, after the lock is let go
    std::lock_guard lock(tasks.mutex);
    for (auto it = tasks.tasks.begin(); it != tasks.tasks.end();) {
        // Taken before the splice, after which the iterator belongs to the other list.
        auto next = std::next(it);
        if (it->finished) finished.splice(finished.end(), tasks.tasks, it);
        it = next;
    }
    Running& task = tasks.tasks.emplace_back();
    task.thread = std::jthread([&task, work = std::move(work), completion = std::move(completion),
                                receiver = std::move(receiver)](std::stop_token stop) mutable {
        work(stop);
        MainLoop::invoke([completion = std::move(completion), receiver = std::move(receiver)] {
            // Checked on the main loop, when the completion is due.
            if (!receiver.expired()) completion();
        });
        task.finished = true;
    });
}

void BackgroundTask::run(std::function<void(std::stop_token)> work,
                         std::function<void()> completion) {
    // Never expires, so the receiver check passes.
    static const std::shared_ptr<int> always = std::make_shared<int>(0);
    run(std::move(work), std::move(completion), always);
}

void BackgroundTask::joinAll() {
    std::list<Running> all;
    {
        std::lock_guard lock(registry().mutex);
        all.splice(all.end(), registry().tasks);
    }
    // All are asked first, so they wind down side by side rather than one after another.
    for (Running& task : all) task.thread.request_stop();
    // Destroying the list joins every thread.
}

}  // namespace tolva
