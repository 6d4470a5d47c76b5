#pragma once

#include <functional>

namespace tolva {

// The process's main loop (GLib's default main context), which owns every widget and model
// object of the GUI.
struct MainLoop {
    // Runs `work` on the main loop: at once when called on the thread that runs it, else from
    // an idle source there, in the order posted. Before the loop runs, work waits for it.
    static void invoke(std::function<void()> work);
};

}  // namespace tolva
