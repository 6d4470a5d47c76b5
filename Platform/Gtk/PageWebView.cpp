/*
 * Shows a page in a WebKit view and rules on where that view may go. load() counts a pending load
 * and starts it; WebKit then asks through decide-policy, and decide() passes the navigation's
 * kind, its address and whether it may be our own load to NavigationPolicy. The answer is carried
 * out there: the link opener is called, the navigation is let through or it is ignored.
 */
#include "Platform/Gtk/PageWebView.hpp"

#include "Platform/ExternalLink.hpp"
#include "Platform/GLibHandles.hpp"
#include "Platform/NavigationPolicy.hpp"

namespace tolva {

namespace {

NavigationPolicy::Kind kindOf(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return NavigationPolicy::Kind::linkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
            return NavigationPolicy::Kind::formSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return NavigationPolicy::Kind::backForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return NavigationPolicy::Kind::reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return NavigationPolicy::Kind::formResubmitted;
        case WEBKIT_NAVIGATION_TYPE_OTHER:
            break;
    }
    // Also covers values that the switch does not know.
    return NavigationPolicy::Kind::other;
}

}  // namespace

PageWebView::PageWebView() : PageWebView(Options{}) {}

PageWebView::PageWebView(Options options)
    : opener_([](const std::string& uri) { ExternalLink::open(uri); }) {
    const glib::Object<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), TRUE);
    // JavaScript itself stays on for the application's evaluation; this setting is what keeps
    // scripts in the page's markup from running.
    webkit_settings_set_enable_javascript_markup(settings.get(), FALSE);
    if (options.printBackgrounds) webkit_settings_set_print_backgrounds(settings.get(), TRUE);
    const glib::Object<WebKitNetworkSession> session(webkit_network_session_new_ephemeral());
    // The session can be given only at construction, so the view is made with g_object_new. A new
    // widget's reference is floating; sinking it makes it ours, and the destructor gives it back.
    view_ = WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(),
                                       "network-session", session.get(), nullptr)));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
}

PageWebView::~PageWebView() {
    // A container may keep the view alive after this object, so the handler that holds `this` has
    // to go first.
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
}

void PageWebView::load(const std::string& html) {
    // Counted before the load starts, so that the policy question it raises finds the count above
    // zero.
    ++pendingLoads_;
    webkit_web_view_load_html(view_, html.c_str(), nullptr);
}

gboolean PageWebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
    return static_cast<PageWebView*>(self)->decide(decision, type) ? TRUE : FALSE;
}

bool PageWebView::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return false;  // responses of an allowed load take the default
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A new window is never one of our loads.
    const bool ownLoad = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && pendingLoads_ > 0;
    const NavigationPolicy::Decision decided = NavigationPolicy::decide(
        kindOf(webkit_navigation_action_get_navigation_type(action)), uri ? uri : "", ownLoad);
    if (decided.open && opener_) opener_(*decided.open);
    if (decided.allow) {
        // After one load() the count goes from 1 to 0 here, and the next navigation no longer
        // passes as our own.
        --pendingLoads_;
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    // True tells WebKit that the decision has been made, so its default handling does not run.
    return true;
}

}  // namespace tolva
