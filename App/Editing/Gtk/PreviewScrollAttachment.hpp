#pragma once

#include <webkit/webkit.h>

#include "App/Editing/ScrollSync.hpp"
#include "Platform/GLibHandles.hpp"

namespace tolva {

// Attaches a web view to a coupler for as long as it lives: wheel events over the view (seen by
// a capture-phase controller that leaves them to the page) ask the page for its position, and
// the coupler's scripts run in the view through the application's own script evaluation. A
// query still running when the attachment goes is cancelled. The web view is not kept alive.
class PreviewScrollAttachment : public ScrollSync::Preview {
  public:
    PreviewScrollAttachment(ScrollSync& sync, WebKitWebView* view);
    ~PreviewScrollAttachment() override;
    PreviewScrollAttachment(const PreviewScrollAttachment&) = delete;
    PreviewScrollAttachment& operator=(const PreviewScrollAttachment&) = delete;

    void run(const std::string& script) override;
    void query(const std::string& script, std::function<void(ScrollSync::Answer)> answer) override;
    void defer(std::function<void()> work) override;

    // The page's answer when it is an array of exactly two numbers.
    static ScrollSync::Answer readPair(JSCValue* value);

    static constexpr unsigned settleDelay = 300;  // milliseconds

  private:
    static gboolean onScroll(GtkEventControllerScroll*, double, double, gpointer self);
    static gboolean onSettled(gpointer self);

    ScrollSync::Ref sync_;
    WebKitWebView* view_ = nullptr;        // weak: cleared when the view is finalized
    GtkEventController* wheel_ = nullptr;  // owned by the view
    glib::Object<GCancellable> cancellable_{g_cancellable_new()};
    guint settle_ = 0;  // the pending settle timeout
};

}  // namespace tolva
