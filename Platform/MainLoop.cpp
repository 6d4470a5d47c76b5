#include "Platform/MainLoop.hpp"

#include <glib.h>

#include <memory>

namespace tolva {

namespace {

using Work = std::function<void()>;

gboolean runOnce(gpointer data) {
    (*static_cast<Work*>(data))();
    return G_SOURCE_REMOVE;
}

void dropWork(gpointer data) { std::unique_ptr<Work> owned(static_cast<Work*>(data)); }

}  // namespace

void MainLoop::invoke(std::function<void()> work) {
    if (!work) return;
    GMainContext* context = g_main_context_default();
    if (g_main_context_is_owner(context)) {
        work();
        return;
    }
    // Always queued from here, even when no thread runs the loop yet: an idle source runs only
    // from the loop, never on the posting thread.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runOnce, std::make_unique<Work>(std::move(work)).release(),
                          dropWork);
    g_source_attach(source, context);
    g_source_unref(source);
}

}  // namespace tolva
