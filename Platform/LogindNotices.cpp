/*
 * Listens on D-Bus for the computer going to sleep, the login session becoming inactive and the
 * screen saver starting, and calls one notice for each such signal. watch() starts two independent
 * look-ups: the system bus, followed by a question to logind for the session's path, and the
 * session bus. Each ends in lookupDone(), whether it succeeded or not, and the second one to end
 * calls ready. All callbacks share one State, owned by LogindNotices and reached from GIO through
 * weak references.
 */
#include "Platform/LogindNotices.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/GLibHandles.hpp"

namespace tolva {

namespace {

constexpr const char* logindName = "org.freedesktop.login1";
constexpr const char* logindPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
constexpr const char* sessionInterface = "org.freedesktop.login1.Session";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
// The screen saver's interface under its standard and its GNOME name.
constexpr const char* saverInterfaces[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"};

struct VariantDeleter {
    void operator()(GVariant* value) const {
        if (value) g_variant_unref(value);
    }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

}  // namespace

struct LogindNotices::State {
    struct Subscription {
        // Not a reference of its own: `system` or `session` in the State keeps the connection
        // alive.
        GDBusConnection* connection;
        unsigned id;
    };

    std::function<void()> ready;
    std::function<void()> notice;
    glib::Object<GCancellable> cancellable{g_cancellable_new()};
    glib::Object<GDBusConnection> system;
    glib::Object<GDBusConnection> session;
    std::vector<Subscription> subscriptions;
    int pending = 0;  // look-ups still under way

    // The body runs before the members are destroyed, so both connections still exist while their
    // subscriptions are removed. Cancelling ends the calls still under way; their callbacks still
    // run, but find the state gone.
    ~State() {
        g_cancellable_cancel(cancellable.get());
        for (const auto& s : subscriptions)
            g_dbus_connection_signal_unsubscribe(s.connection, s.id);
    }

    void tell() {
        if (notice) notice();
    }
    void lookupDone() {
        // `ready` is emptied before it is called, so it runs at most once.
        if (--pending == 0 && ready) std::exchange(ready, {})();
    }
};

namespace {

using State = LogindNotices::State;

// Callbacks of GIO reach the state through a weak reference of their own, so that nothing
// runs on a state that is gone.
gpointer weakHandle(const std::shared_ptr<State>& state) {
    // The weak pointer is on the heap because GIO carries only a plain pointer. A strong one in a
    // subscription would keep the state alive for good, since the state is what removes the
    // subscription.
    return std::make_unique<std::weak_ptr<State>>(state).release();
}
// For callbacks that run once: frees the handle and returns the state, or null when it is gone.
std::shared_ptr<State> takeHandle(gpointer data) {
    std::unique_ptr<std::weak_ptr<State>> handle(static_cast<std::weak_ptr<State>*>(data));
    return handle->lock();
}
// For signal callbacks, which can run many times: the handle stays with the subscription until
// dropHandle frees it. The returned pointer keeps the state alive while the notice runs.
std::shared_ptr<State> peekHandle(gpointer data) {
    return static_cast<std::weak_ptr<State>*>(data)->lock();
}
void dropHandle(gpointer data) { takeHandle(data); }

void subscribe(const std::shared_ptr<State>& state, GDBusConnection* connection, const char* sender,
               const char* interface, const char* member, const char* path, const char* arg0,
               GDBusSignalCallback callback) {
    const unsigned id = g_dbus_connection_signal_subscribe(connection, sender, interface, member,
                                                           path, arg0, G_DBUS_SIGNAL_FLAGS_NONE,
                                                           callback, weakHandle(state), dropHandle);
    state->subscriptions.push_back({connection, id});
}

void onPrepareForSleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                       GVariant* parameters, gpointer data) {
    auto state = peekHandle(data);
    if (!state || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    // logind sends true before the sleep and false after waking; only the first is told.
    if (sleeping) state->tell();
}

void onSessionProperties(GDBusConnection*, const char*, const char*, const char*, const char*,
                         GVariant* parameters, gpointer data) {
    auto state = peekHandle(data);
    if (!state || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    // The signal carries the interface's name, the changed properties and the names of invalidated
    // ones; child 1 is the dictionary of changes.
    Variant changed(g_variant_get_child_value(parameters, 1));
    gboolean active = TRUE;
    // A change that does not mention "Active" tells nothing, and neither does the session becoming
    // active again.
    if (g_variant_lookup(changed.get(), "Active", "b", &active) && !active) state->tell();
}

void onSaverActive(GDBusConnection*, const char*, const char*, const char*, const char*,
                   GVariant* parameters, gpointer data) {
    auto state = peekHandle(data);
    if (!state || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    if (active) state->tell();
}

// One question for the session's object path, and which question it was.
struct Ask {
    std::weak_ptr<State> state;
    bool byPid;
};

void onSessionPath(GObject* source, GAsyncResult* result, gpointer data);

// Asks logind for this process's session; `byPid` first, then the caller's own session
// ("auto"), for a process that logind does not place in a session by its process id.
void askForSession(const std::shared_ptr<State>& state, bool byPid) {
    // The new variant's reference is floating, and the call below takes it over.
    GVariant* arguments =
        byPid ? g_variant_new("(u)", static_cast<guint32>(getpid())) : g_variant_new("(s)", "auto");
    g_dbus_connection_call(state->system.get(), logindName, logindPath, managerInterface,
                           byPid ? "GetSessionByPID" : "GetSession", arguments,
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           state->cancellable.get(), onSessionPath,
                           std::make_unique<Ask>(Ask{state, byPid}).release());
}

void onSessionPath(GObject* source, GAsyncResult* result, gpointer data) {
    // Owns the Ask from here on, so it is freed on every way out, also when the state is gone.
    std::unique_ptr<Ask> ask(static_cast<Ask*>(data));
    GError* rawError = nullptr;
    Variant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError));
    glib::Error error(rawError);
    auto state = ask->state.lock();
    if (!state) return;
    if (!reply) {
        // A failed question by process id leads to the second one, and the look-up stays pending
        // meanwhile. A failure of the second ends it, so there are at most two questions.
        if (ask->byPid && !g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            askForSession(state, false);
        } else {
            state->lookupDone();
        }
        return;
    }
    const char* path = nullptr;
    // "&o" lends a pointer into `reply`, so the path is valid only while `reply` lives.
    g_variant_get(reply.get(), "(&o)", &path);
    // The session interface is matched against the signal's first argument, which keeps out
    // property changes of other interfaces on the same object.
    subscribe(state, state->system.get(), logindName, propertiesInterface, "PropertiesChanged",
              path, sessionInterface, onSessionProperties);
    state->lookupDone();
}

void onSystemBus(GObject*, GAsyncResult* result, gpointer data) {
    GError* rawError = nullptr;
    glib::Object<GDBusConnection> connection(g_bus_get_finish(result, &rawError));
    glib::Error error(rawError);
    auto state = takeHandle(data);
    if (!state) return;
    if (!connection) {
        state->lookupDone();
        return;
    }
    // Stored before subscribing, because the subscription and askForSession use the connection
    // through the state.
    state->system = std::move(connection);
    subscribe(state, state->system.get(), logindName, managerInterface, "PrepareForSleep",
              logindPath, nullptr, onPrepareForSleep);
    // The look-up is not done yet: onSessionPath ends it.
    askForSession(state, true);
}

void onSessionBus(GObject*, GAsyncResult* result, gpointer data) {
    GError* rawError = nullptr;
    glib::Object<GDBusConnection> connection(g_bus_get_finish(result, &rawError));
    glib::Error error(rawError);
    auto state = takeHandle(data);
    if (!state) return;
    if (connection) {
        state->session = std::move(connection);
        // Both names are watched from any sender and at any path. A desktop that signals under
        // both causes two notices.
        for (const char* interface : saverInterfaces) {
            subscribe(state, state->session.get(), nullptr, interface, "ActiveChanged", nullptr,
                      nullptr, onSaverActive);
        }
    }
    state->lookupDone();
}

}  // namespace

LogindNotices::LogindNotices(std::function<void()> ready) : state_(std::make_shared<State>()) {
    state_->ready = std::move(ready);
}

// Gives up the owner's reference. ~State cleans up at once, or when a callback that is running
// lets go of its own.
LogindNotices::~LogindNotices() = default;

void LogindNotices::watch(std::function<void()> notice) {
    // Once a notice is set, later calls change nothing and start no second round of look-ups.
    if (state_->notice) return;
    state_->notice = std::move(notice);
    // Set before either request starts: the first look-up to end takes it to 1, the second to 0,
    // and then ready is called.
    state_->pending = 2;  // the system bus with logind, the session bus with the screen saver
    g_bus_get(G_BUS_TYPE_SYSTEM, state_->cancellable.get(), onSystemBus, weakHandle(state_));
    g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable.get(), onSessionBus, weakHandle(state_));
}

}  // namespace tolva
