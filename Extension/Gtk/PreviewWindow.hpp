#pragma once

#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include <string>

#include "Platform/Gtk/PageWebView.hpp"

namespace tolva {

// A window of 820 x 900 that shows one rendered page in a PageWebView: page scripts never run,
// nothing is stored on disk, and the view never navigates away from the page; a clicked link
// that may leave the application (http, https, mailto) is opened with the desktop's handler.
class PreviewWindow : public Gtk::Window {
  public:
    using LinkOpener = PageWebView::LinkOpener;

    PreviewWindow();
    PreviewWindow(const std::string& title, const std::string& html);

    // Loads a page; the one navigation this allows is the load itself.
    void showPage(const std::string& html) { page_.load(html); }
    WebKitWebView* webView() const { return page_.view(); }
    // Replaces ExternalLink::open (tests).
    void setLinkOpener(LinkOpener opener) { page_.setLinkOpener(std::move(opener)); }

  private:
    PageWebView page_;
};

}  // namespace tolva
