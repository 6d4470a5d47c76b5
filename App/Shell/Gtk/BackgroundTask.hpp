#pragma once

#include <functional>
#include <memory>
#include <stop_token>

namespace tolva {

// Work that runs off the main loop: each task gets its own thread, and its completion is
// called on the main loop afterwards, unless the receiver it was started for is gone by then.
// Threads of finished tasks are joined as new ones start; joinAll() (at shutdown) asks every
// running task to stop and waits for it.
struct BackgroundTask {
    static void run(std::function<void(std::stop_token)> work, std::function<void()> completion,
                    std::weak_ptr<void> receiver);
    // The same for a completion that runs whatever has gone meanwhile (it checks for itself).
    static void run(std::function<void(std::stop_token)> work, std::function<void()> completion);
    static void joinAll();
};

}  // namespace tolva
