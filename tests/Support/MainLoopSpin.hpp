#pragma once

// Running the default main loop from a test until something holds.
#include <glib.h>

#include <chrono>
#include <functional>

namespace tolva::testing {

// Runs the main loop until `done` holds or the time is up; whether it holds.
inline bool spinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        if (!g_main_context_pending(nullptr)) g_usleep(1000);
    }
    return true;
}

// Runs the main loop for `span`.
inline void spinFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    spinUntil([&] { return std::chrono::steady_clock::now() >= until; },
              span + std::chrono::seconds(1));
}

}  // namespace tolva::testing
