#pragma once

#include <gtkmm/widget.h>

#include <filesystem>
#include <memory>
#include <string>

#include "App/Editing/Gtk/PreviewScrollAttachment.hpp"
#include "App/Editing/ScrollSync.hpp"
#include "App/Shell/PreviewSchedule.hpp"
#include "Platform/GLibHandles.hpp"
#include "Platform/Gtk/PageWebView.hpp"

namespace tolva {

// The rendered preview of a document: a web view that shows the page 140 ms after the last
// change of its inputs, rendered on a worker thread, keeps the reader's place across
// re-renders (or follows the editor through the window's coupler), never navigates away from
// the page, and brings the page back once if its web process ends.
class PreviewPane : public Gtk::Widget, private PreviewSchedule::Host {
  public:
    PreviewPane();
    ~PreviewPane() override;

    // The document's text, the folder its relative image paths resolve against, the CSS
    // appended to the page's own and the colour shown under and around the page.
    void update(std::string text, std::filesystem::path baseDir, std::string css,
                std::string backgroundHex);
    // The window's coupler; nullptr: not coupled.
    void setScrollSync(ScrollSync* sync);

    WebKitWebView* webView() const { return page_.view(); }

  private:
    std::shared_ptr<void> after(std::chrono::milliseconds delay,
                                std::function<void()> fire) override;
    void render(PreviewSchedule::Request request, std::stop_token stop,
                std::function<void(std::string page)> done) override;
    void evaluateNumber(const std::string& script,
                        std::function<void(std::optional<double>)> done) override;
    void run(const std::string& script) override;
    void load(const std::string& page) override;

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer self);

    PageWebView page_;
    glib::Object<GCancellable> cancellable_{g_cancellable_new()};
    std::string shownPage_;
    bool reloadedAfterEnd_ = false;
    std::string background_;
    std::unique_ptr<PreviewScrollAttachment> scroll_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // receiver of background renders
    PreviewSchedule schedule_{*this};
};

}  // namespace tolva
