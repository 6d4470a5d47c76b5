#include "Extension/Gtk/PreviewWindow.hpp"

#include "Platform/ExternalLink.hpp"
#include "Platform/GLibHandles.hpp"

namespace tolva {

PreviewWindow::PreviewWindow() : opener_([](const std::string& uri) { ExternalLink::open(uri); }) {
    set_default_size(820, 900);

    const glib::Object<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), TRUE);
    webkit_settings_set_enable_javascript_markup(settings.get(), FALSE);
    const glib::Object<WebKitNetworkSession> session(webkit_network_session_new_ephemeral());
    webView_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(),
                                            "network-session", session.get(), nullptr));
    g_signal_connect(webView_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    gtk_window_set_child(gobj(), GTK_WIDGET(webView_));
}

PreviewWindow::PreviewWindow(const std::string& title, const std::string& html) : PreviewWindow() {
    set_title(title);
    showPage(html);
}

PreviewWindow::~PreviewWindow() { g_signal_handlers_disconnect_by_data(webView_, this); }

void PreviewWindow::showPage(const std::string& html) {
    ++pendingLoads_;
    webkit_web_view_load_html(webView_, html.c_str(), nullptr);
}

gboolean PreviewWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    return static_cast<PreviewWindow*>(self)->decide(decision, type) ? TRUE : FALSE;
}

bool PreviewWindow::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return false;  // responses of an allowed load take the default
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const WebKitNavigationType navigation = webkit_navigation_action_get_navigation_type(action);

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        navigation == WEBKIT_NAVIGATION_TYPE_OTHER && pendingLoads_ > 0) {
        --pendingLoads_;
        webkit_policy_decision_use(decision);
        return true;
    }
    if (navigation == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && ExternalLink::isOpenable(uri) && opener_) opener_(uri);
    }
    webkit_policy_decision_ignore(decision);
    return true;
}

}  // namespace tolva
