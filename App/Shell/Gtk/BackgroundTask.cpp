#include "App/Shell/Gtk/BackgroundTask.hpp"

#include <glib.h>

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

namespace tolva {

namespace {

struct Running {
    std::atomic<bool> finished{false};
    std::jthread thread;
};

struct Registry {
    std::mutex mutex;
    std::list<Running> tasks;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

struct Completion {
    std::function<void()> completion;
    std::weak_ptr<void> receiver;
};

gboolean complete(gpointer data) {
    std::unique_ptr<Completion> done(static_cast<Completion*>(data));
    if (!done->receiver.expired()) done->completion();
    return G_SOURCE_REMOVE;
}

}  // namespace

void BackgroundTask::run(std::function<void(std::stop_token)> work,
                         std::function<void()> completion, std::weak_ptr<void> receiver) {
    Registry& tasks = registry();
    std::list<Running> finished;  // joined when this call returns, after the lock is let go
    std::lock_guard lock(tasks.mutex);
    for (auto it = tasks.tasks.begin(); it != tasks.tasks.end();) {
        auto next = std::next(it);
        if (it->finished) finished.splice(finished.end(), tasks.tasks, it);
        it = next;
    }
    Running& task = tasks.tasks.emplace_back();
    task.thread = std::jthread([&task, work = std::move(work), completion = std::move(completion),
                                receiver = std::move(receiver)](std::stop_token stop) mutable {
        work(stop);
        auto done = std::make_unique<Completion>(Completion{std::move(completion), receiver});
        g_idle_add_full(G_PRIORITY_DEFAULT, complete, done.release(), nullptr);
        task.finished = true;
    });
}

void BackgroundTask::joinAll() {
    std::list<Running> all;
    {
        std::lock_guard lock(registry().mutex);
        all.splice(all.end(), registry().tasks);
    }
    for (Running& task : all) task.thread.request_stop();
    // Destroying the list joins every thread.
}

}  // namespace tolva
