#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace tolva {

// A web view for showing one rendered page. Page scripts never run (the application's own
// script evaluation still does), nothing is stored on disk, and the view never navigates away
// from the page: a clicked link that may leave the application (http, https, mailto) goes to
// ExternalLink, every other navigation is refused (NavigationPolicy). Holds its own reference to
// the view.
class PageWebView {
  public:
    // Called with the address of a clicked link that may leave the application.
    using LinkOpener = std::function<void(const std::string& uri)>;

    struct Options {
        bool printBackgrounds = false;
    };

    PageWebView();
    explicit PageWebView(Options options);
    ~PageWebView();
    PageWebView(const PageWebView&) = delete;
    PageWebView& operator=(const PageWebView&) = delete;

    WebKitWebView* view() const { return view_; }
    GtkWidget* widget() const { return GTK_WIDGET(view_); }

    // Loads a page; the one navigation this allows is the load itself.
    void load(const std::string& html);
    // Replaces ExternalLink::open.
    void setLinkOpener(LinkOpener opener) { opener_ = std::move(opener); }

  private:
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

    WebKitWebView* view_ = nullptr;  // one reference, ours
    int pendingLoads_ = 0;
    LinkOpener opener_;
};

}  // namespace tolva
