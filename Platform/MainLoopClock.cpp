/*
 * Runs repeating steps as GLib timeout sources: each heap-allocated function belongs to its
 * source, and dropStep frees it once the destructor removes that source.
 */
#include "Platform/MainLoopClock.hpp"

#include <glib.h>

#include <memory>

namespace tolva {

namespace {

gboolean runStep(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_CONTINUE;
}

void dropStep(gpointer data) {
    std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data));
}

}  // namespace

MainLoopClock::~MainLoopClock() {
    // runStep always returns G_SOURCE_CONTINUE, so no timer ends by itself and the ids kept here
    // still name live sources.
    for (unsigned source : sources_) g_source_remove(source);
}

void MainLoopClock::every(std::chrono::seconds interval, std::function<void()> step) {
    auto owned = std::make_unique<std::function<void()>>(std::move(step));
    // Whole seconds are enough here; GLib may group the wake-ups with other timers.
    sources_.push_back(g_timeout_add_seconds_full(G_PRIORITY_DEFAULT,
                                                  static_cast<unsigned>(interval.count()), runStep,
                                                  owned.release(), dropStep));
}

}  // namespace tolva
