/*
 * Puts two capture-phase controllers, one for keys and one for pointer events, on each top-level
 * window and lets a single filter function decide what becomes of the input. filterInput stores
 * the filter, guards the windows that exist and follows GTK's list of top-levels so that later
 * ones are guarded as well. An event is described as a LockInput, the filter answers with a
 * decision, and the handler carries it out through its return value, by forwarding the key or by
 * submitting the overlay's password. dropFocusAndDialogs does not use the filter and can run
 * without it.
 */
#include "App/Shell/Gtk/LockWindowGuard.hpp"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <memory>

#include "App/Shell/Gtk/LockOverlay.hpp"
#include "Platform/GLibHandles.hpp"

namespace tolva {

namespace {

using Filter = std::function<LockInput::Decision(const LockInput&)>;

// Marks a window that already has the controllers, so that none is added twice.
constexpr const char* guardedKey = "tolva-lock-guarded";

// Translates only the keyboard modifiers; button bits in the same state are left out. Control and
// Shift with the first mouse button held give control | shift.
unsigned modifiersOf(GdkModifierType state) {
    unsigned bits = 0;
    if (state & GDK_SHIFT_MASK) bits |= LockInput::shift;
    if (state & GDK_LOCK_MASK) bits |= LockInput::capsLock;
    if (state & GDK_CONTROL_MASK) bits |= LockInput::control;
    if (state & GDK_ALT_MASK) bits |= LockInput::alt;
    if (state & GDK_SUPER_MASK) bits |= LockInput::super;
    if (state & GDK_HYPER_MASK) bits |= LockInput::hyper;
    if (state & GDK_META_MASK) bits |= LockInput::meta;
    return bits;
}

LockInput::Key keyOf(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            return LockInput::Key::enter;
        case GDK_KEY_Escape:
            return LockInput::Key::escape;
        default:
            return LockInput::Key::other;
    }
}

// One per signal connection, owned by its closure and deleted by dropHandlers. The filter inside
// is shared between connections.
struct WindowHandlers {
    std::shared_ptr<Filter> filter;
};

// TRUE ends the key's way here in the capture phase, before a child widget or shortcut gets it;
// FALSE lets it travel on as usual.
gboolean onKeyPressed(GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType state,
                      gpointer data) {
    const Filter& filter = *static_cast<WindowHandlers*>(data)->filter;
    GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    LockOverlay* overlay = LockOverlay::inWindow(*Glib::wrap(window));

    LockInput input;
    input.kind = LockInput::Kind::keyPress;
    input.modifiers = modifiersOf(state);
    // Lower case first, so that Shift and Caps Lock do not change the character: Q and q both
    // arrive as 'q'. A key without a character, such as F1, gives 0.
    input.character = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    input.key = keyOf(keyval);
    // The focus sits on the text widget inside the password entry, which is why descendants count
    // too. The filter may answer toPasswordField only when this is true, because the key is then
    // forwarded to focus.
    input.toPasswordField = overlay && focus && overlay->holdsPasswordField(Glib::wrap(focus));

    switch (filter(input)) {
        case LockInput::Decision::pass:
            return FALSE;
        case LockInput::Decision::drop:
            return TRUE;
        case LockInput::Decision::toPasswordField:
            // Only the field's own handlers see the key: no shortcut of the window or the
            // application on the way.
            gtk_event_controller_key_forward(controller, focus);
            return TRUE;
        case LockInput::Decision::unlock:
            // The key is swallowed even if no overlay is shown in this window.
            if (overlay) overlay->submit();
            return TRUE;
    }
    // Reached only for a value outside the enumerators; the key is then withheld, not let through.
    return TRUE;
}

// The legacy controller receives each kind of event, so those the filter has no say in, such as
// motion and button release, leave early with FALSE. A touch counts as a mouse press.
gboolean onEvent(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    const Filter& filter = *static_cast<WindowHandlers*>(data)->filter;
    LockInput input;
    switch (gdk_event_get_event_type(event)) {
        case GDK_BUTTON_PRESS:
        case GDK_TOUCH_BEGIN:
            input.kind = LockInput::Kind::mousePress;
            break;
        case GDK_SCROLL:
            input.kind = LockInput::Kind::scroll;
            break;
        default:
            return FALSE;
    }
    input.modifiers = modifiersOf(gdk_event_get_modifier_state(event));
    // Unlike for keys, just drop has an effect here; another decision lets the event continue.
    return filter(input) == LockInput::Decision::drop;
}

void dropHandlers(gpointer data, GClosure*) {
    std::unique_ptr<WindowHandlers>(static_cast<WindowHandlers*>(data));
}

// Safe to repeat for a window: with A guarded and B new, a run over both adds controllers to B
// alone.
void guard(GtkWidget* window, const std::shared_ptr<Filter>& filter) {
    if (g_object_get_data(G_OBJECT(window), guardedKey)) return;
    g_object_set_data(G_OBJECT(window), guardedKey, GINT_TO_POINTER(1));

    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    gtk_event_controller_set_static_name(keys, "tolva-lock-keys");
    // release() hands the object to the closure. The two connections need separate ones, since
    // each closure deletes its own.
    g_signal_connect_data(keys, "key-pressed", G_CALLBACK(onKeyPressed),
                          std::make_unique<WindowHandlers>(WindowHandlers{filter}).release(),
                          dropHandlers, GConnectFlags(0));
    GtkEventController* pointer = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(pointer, GTK_PHASE_CAPTURE);
    gtk_event_controller_set_static_name(pointer, "tolva-lock-pointer");
    g_signal_connect_data(pointer, "event", G_CALLBACK(onEvent),
                          std::make_unique<WindowHandlers>(WindowHandlers{filter}).release(),
                          dropHandlers, GConnectFlags(0));
    gtk_widget_add_controller(window, keys);
    gtk_widget_add_controller(window, pointer);
}

// The top-level windows as they are now, held while the caller works through them.
std::vector<glib::Object<GtkWindow>> currentWindows() {
    std::vector<glib::Object<GtkWindow>> windows;
    GListModel* model = gtk_window_get_toplevels();
    const guint count = g_list_model_get_n_items(model);
    for (guint i = 0; i < count; ++i) {
        // Takes over the reference that get_item gives.
        windows.emplace_back(static_cast<GtkWindow*>(g_list_model_get_item(model, i)));
    }
    return windows;
}

}  // namespace

LockWindowGuard::LockWindowGuard() = default;

LockWindowGuard::~LockWindowGuard() { added_.disconnect(); }

void LockWindowGuard::filterInput(Filter filter) {
    filter_ = std::move(filter);
    // GTK keeps ownership of the list, so the wrapper takes a reference of its own (true).
    toplevels_ = Glib::wrap(gtk_window_get_toplevels(), true);
    added_ = toplevels_->signal_items_changed().connect([this](guint, guint, guint added) {
        // Removals need no work: a window's handlers go with its controllers.
        if (added > 0) guardAll();
    });
    guardAll();
}

// Makes one copy of filter_ per run, shared by the windows newly guarded in it; windows guarded
// earlier keep the copy they already have.
void LockWindowGuard::guardAll() {
    // Windows keep the filter alive through their handlers, also should this guard go first.
    auto shared = std::make_shared<Filter>(filter_);
    for (const auto& window : currentWindows()) guard(GTK_WIDGET(window.get()), shared);
}

void LockWindowGuard::dropFocusAndDialogs() {
    // One snapshot serves both loops. Answering or closing a window can change GTK's list, and the
    // held references keep the remaining pointers valid.
    const auto windows = currentWindows();
    for (const auto& window : windows) {
        // Ends any editing in the window, input method composition included.
        gtk_window_set_focus(window.get(), nullptr);
    }
    for (const auto& window : windows) {
        GtkWindow* raw = window.get();
        // Windows without a parent window stay open, as do hidden ones; they have only lost their
        // focus.
        if (!gtk_window_get_transient_for(raw) || !gtk_widget_get_visible(GTK_WIDGET(raw))) {
            continue;
        }
        // A dialog answers "cancel" (a file chooser then reports no file); another window
        // that belongs to a window closes as if dismissed.
        if (GTK_IS_DIALOG(raw)) {
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            gtk_dialog_response(GTK_DIALOG(raw), GTK_RESPONSE_CANCEL);
            G_GNUC_END_IGNORE_DEPRECATIONS
        } else {
            gtk_window_close(raw);
        }
    }
}

}  // namespace tolva
