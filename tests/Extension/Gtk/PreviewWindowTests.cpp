// Loads rendered pages into the preview host's web view under a display server and reads
// back, through the application's own script evaluation, what the page did.
#include <gtest/gtest.h>
#include <gtkmm/init.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Extension/Gtk/PreviewWindow.hpp"
#include "Shared/HTMLPage.hpp"
#include "tests/Support/DisplayTestMain.hpp"
#include "tests/Support/WebViewTesting.hpp"

using tolva::HTMLPage;
using tolva::PreviewWindow;

namespace {

using tolva::testing::hostileHTML;
using tolva::testing::Listener;
using tolva::testing::spinFor;
using tolva::testing::spinUntil;

class PreviewWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<PreviewWindow>();
        window->setLinkOpener([this](const std::string& uri) { opened.push_back(uri); });
        g_signal_connect(window->webView(), "resource-load-started", G_CALLBACK(onResourceLoad),
                         this);
        g_signal_connect(window->webView(), "load-changed", G_CALLBACK(onLoadChanged), this);
        window->present();
    }
    void TearDown() override {
        g_signal_handlers_disconnect_by_data(window->webView(), this);
        window.reset();
    }

    void load(const std::string& html) {
        finished = false;
        window->showPage(html);
        ASSERT_TRUE(spinUntil([this] { return finished; })) << "the page did not finish loading";
        spinFor(std::chrono::milliseconds(800));  // room for timers, refreshes and late loads
    }

    // The result of a script evaluated by the application, as text.
    std::string evaluate(const std::string& script) {
        return tolva::testing::evaluate(window->webView(), script);
    }

    // Loads that left the page: anything but the page itself and its data: URIs.
    std::vector<std::string> outsideLoads() const {
        std::vector<std::string> outside;
        for (const std::string& uri : loads) {
            if (uri != "about:blank" && !uri.starts_with("data:")) outside.push_back(uri);
        }
        return outside;
    }

    static void onResourceLoad(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*,
                               gpointer self) {
        const char* uri = webkit_web_resource_get_uri(resource);
        static_cast<PreviewWindowTest*>(self)->loads.emplace_back(uri ? uri : "");
    }
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_FINISHED) static_cast<PreviewWindowTest*>(self)->finished = true;
    }

    std::unique_ptr<PreviewWindow> window;
    std::vector<std::string> loads;
    std::vector<std::string> opened;
    bool finished = false;
    Listener listener;
};

constexpr const char* pageState =
    "JSON.stringify({pwned: window.__pwned === undefined ? null : window.__pwned, title: "
    "document.title, "
    "heading: (document.querySelector('main h1') || {}).textContent || null, url: location.href, "
    "resources: performance.getEntriesByType('resource').length})";

}  // namespace

TEST_F(PreviewWindowTest, RenderedHostilePageRunsNoScriptAndLoadsNothing) {
    const std::string markdown = "# Hostile\n\n" + hostileHTML(listener.base()) + "\n![remote](" +
                                 listener.base() + "/md.png)\n\n![local](/etc/hostname)\n";
    load(HTMLPage::render(markdown, "/", ""));

    EXPECT_EQ(evaluate(pageState),
              "{\"pwned\":null,\"title\":\"\",\"heading\":\"Hostile\",\"url\":\"about:blank\","
              "\"resources\":0}");
    EXPECT_EQ(outsideLoads(), std::vector<std::string>());
    EXPECT_EQ(listener.connections(), 0);
}

// The same hostile markup, not sanitized, in the page's head: the web view's settings and the
// page's policy hold on their own.
TEST_F(PreviewWindowTest, UnsanitizedMarkupIsHeldByTheViewAndThePolicy) {
    const std::string page = std::string(HTMLPage::head()) +
                             "</style></head>\n<body><main><h1>Hostile</h1>" +
                             hostileHTML(listener.base()) + "</main></body></html>";
    load(page);

    EXPECT_EQ(evaluate(pageState),
              "{\"pwned\":null,\"title\":\"\",\"heading\":\"Hostile\",\"url\":\"about:blank\","
              "\"resources\":0}");
    EXPECT_EQ(outsideLoads(), std::vector<std::string>());
    EXPECT_EQ(listener.connections(), 0);
    // The javascript: link does nothing when clicked.
    evaluate("document.getElementById('js').click(); 1");
    spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(evaluate("String(window.__pwned)"), "undefined");
    EXPECT_EQ(opened, std::vector<std::string>());
}

// Even a page without the policy runs no script of its own: page scripts are off in the view,
// while the application's own evaluation works.
TEST_F(PreviewWindowTest, PageScriptsAreOffWithoutThePolicy) {
    load(
        "<!doctype html><html><body><h1>Bare</h1><script>window.__pwned = 'script';</script>"
        "<img src=\"data:,x\" onerror=\"window.__pwned = 'onerror'\"><body onload=\"window.__pwned "
        "= 'load'\">"
        "</body></html>");
    EXPECT_EQ(evaluate("String(window.__pwned) + ' ' + document.querySelector('h1').textContent"),
              "undefined Bare");
}

TEST_F(PreviewWindowTest, WebLinksOpenOutsideAndTheViewStays) {
    load(HTMLPage::render(
        "[web](https://example.org/a) [mail](mailto:a@b.c) [rel](other.md) [anchor](#x)", "/", ""));

    evaluate("document.querySelectorAll('a').forEach(a => a.click()); 1");
    spinFor(std::chrono::milliseconds(500));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a", "mailto:a@b.c"}));

    // A navigation that is no link click is refused too.
    evaluate("location.href = 'https://example.org/b'; 1");
    spinFor(std::chrono::milliseconds(500));
    EXPECT_EQ(evaluate("location.href"), "about:blank");
    EXPECT_EQ(outsideLoads(), std::vector<std::string>());
}

int main(int argc, char** argv) { return tolva::testing::runDisplayTests(argc, argv); }
