#pragma once

#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace tolva {

// A window of 820 x 900 that shows one rendered page in a web view. Page scripts never run
// (the application's own script evaluation still does), nothing is stored on disk, and the web
// view never navigates away from the page: a click on a link that ExternalLink may open (http,
// https, mailto) opens it with the desktop's handler, every other navigation is refused.
class PreviewWindow : public Gtk::Window {
  public:
    // Called with the address of a clicked link that ExternalLink may open.
    using LinkOpener = std::function<void(const std::string& uri)>;

    PreviewWindow();
    PreviewWindow(const std::string& title, const std::string& html);
    ~PreviewWindow() override;

    // Loads a page; the one navigation this allows is the load itself.
    void showPage(const std::string& html);
    WebKitWebView* webView() const { return webView_; }
    // Replaces ExternalLink::open (tests).
    void setLinkOpener(LinkOpener opener) { opener_ = std::move(opener); }

  private:
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

    WebKitWebView* webView_ = nullptr;  // owned by the window as its child
    int pendingLoads_ = 0;
    LinkOpener opener_;
};

}  // namespace tolva
