/*
 * Connects a WebKit preview to a ScrollSync. Wheel events on the view are reported to the sync at
 * once and again when they have stopped for a while, and the sync reaches the page through run and
 * query, which evaluate scripts in it. Either side may go first: the view is held by a weak
 * pointer that turns null, and the sync is looked up through its reference before each use.
 */
#include "App/Editing/Gtk/PreviewScrollAttachment.hpp"

#include <memory>

#include "Platform/GLibHandles.hpp"

namespace tolva {

PreviewScrollAttachment::PreviewScrollAttachment(ScrollSync& sync, WebKitWebView* view)
    : sync_(sync.ref()), view_(view) {
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    wheel_ = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    gtk_event_controller_set_propagation_phase(wheel_, GTK_PHASE_CAPTURE);
    g_signal_connect(wheel_, "scroll", G_CALLBACK(onScroll), this);
    // The widget takes ownership of the controller, so wheel_ may be used only while view_ is not
    // null.
    gtk_widget_add_controller(GTK_WIDGET(view_), wheel_);
    sync.attachPreview(this);
}

PreviewScrollAttachment::~PreviewScrollAttachment() {
    if (ScrollSync* coupler = sync_.get()) coupler->detachPreview(this);
    // A pending timer would otherwise fire with a pointer to this destroyed object.
    if (settle_) g_source_remove(settle_);
    // Queries still under way finish early; their callbacks run all the same and answer with
    // nothing.
    g_cancellable_cancel(cancellable_.get());
    if (view_) {
        g_signal_handlers_disconnect_by_data(wheel_, this);
        gtk_widget_remove_controller(GTK_WIDGET(view_), wheel_);
        g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }
}

// Seen before the page, and left unclaimed so that the page still scrolls.
gboolean PreviewScrollAttachment::onScroll(GtkEventControllerScroll*, double, double,
                                           gpointer self) {
    auto* attachment = static_cast<PreviewScrollAttachment*>(self);
    if (ScrollSync* coupler = attachment->sync_.get()) coupler->previewDidScroll(attachment);
    // Each scroll event restarts the wait, so onSettled runs once, settleDelay after the last of
    // them.
    if (attachment->settle_) g_source_remove(attachment->settle_);
    attachment->settle_ = g_timeout_add(settleDelay, onSettled, attachment);
    return FALSE;
}

gboolean PreviewScrollAttachment::onSettled(gpointer self) {
    auto* attachment = static_cast<PreviewScrollAttachment*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise the next
    // scroll or the destructor would remove a source that no longer exists.
    attachment->settle_ = 0;
    if (ScrollSync* coupler = attachment->sync_.get()) coupler->previewDidScroll(attachment);
    return G_SOURCE_REMOVE;
}

void PreviewScrollAttachment::run(const std::string& script) {
    if (!view_) return;
    // With no callback given, the script's result and errors are dropped.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

ScrollSync::Answer PreviewScrollAttachment::readPair(JSCValue* value) {
    // Accepts only an array of exactly two numbers: [120, 0.5] gives that pair, while [1, 2, 3]
    // and ["a", 1] give nothing.
    if (!value || !jsc_value_is_array(value)) return std::nullopt;
    const glib::Object<JSCValue> length(jsc_value_object_get_property(value, "length"));
    if (!jsc_value_is_number(length.get()) || jsc_value_to_double(length.get()) != 2)
        return std::nullopt;
    double numbers[2];
    for (unsigned i = 0; i < 2; ++i) {
        const glib::Object<JSCValue> item(jsc_value_object_get_property_at_index(value, i));
        if (!jsc_value_is_number(item.get())) return std::nullopt;
        numbers[i] = jsc_value_to_double(item.get());
    }
    return std::pair{numbers[0], numbers[1]};
}

void PreviewScrollAttachment::query(const std::string& script,
                                    std::function<void(ScrollSync::Answer)> answer) {
    if (!view_) {
        // With the view gone the answer comes at once, inside this call; otherwise it comes later
        // from the main loop.
        answer(std::nullopt);
        return;
    }
    using Answering = std::function<void(ScrollSync::Answer)>;
    auto pending = std::make_unique<Answering>(std::move(answer));
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), -1, nullptr, nullptr, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back the ownership released below, so the function is freed on each path. The
            // callback uses nothing of the attachment, which may be gone by now.
            const std::unique_ptr<Answering> answering(static_cast<Answering*>(data));
            GError* error = nullptr;
            const glib::Object<JSCValue> value(webkit_web_view_evaluate_javascript_finish(
                WEBKIT_WEB_VIEW(source), result, &error));
            // Owns the error and frees it. On failure the value is null, which readPair turns into
            // an empty answer.
            const glib::Error failure(error);
            (*answering)(readPair(value.get()));
        },
        pending.release());
}

void PreviewScrollAttachment::defer(std::function<void()> work) {
    using Work = std::function<void()>;
    // The source's id is not kept, so destroying the attachment does not cancel the work. The
    // destroy callback frees the function once the source is removed.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        std::make_unique<Work>(std::move(work)).release(),
        [](gpointer data) { std::unique_ptr<Work>(static_cast<Work*>(data)).reset(); });
}

}  // namespace tolva
