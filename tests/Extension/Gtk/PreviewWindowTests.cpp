// Loads rendered pages into the preview host's web view under a display server and reads
// back, through the application's own script evaluation, what the page did.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Extension/Gtk/PreviewWindow.hpp"
#include "Shared/HTMLPage.hpp"

using tolva::HTMLPage;
using tolva::PreviewWindow;

namespace {

// Runs the main loop until `done` holds or the time is up.
bool spinUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        if (!g_main_context_pending(nullptr)) g_usleep(1000);
    }
    return true;
}

void spinFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    spinUntil([&] { return std::chrono::steady_clock::now() >= until; },
              span + std::chrono::seconds(1));
}

// A listening socket on the loopback interface that counts the connections made to it.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int connections() {
        while (true) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) break;
            ::close(client);
            ++accepted_;
        }
        return accepted_;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    int accepted_ = 0;
};

// Hostile raw HTML: every way a page could run a script or reach the network or the disk.
std::string hostileHTML(const std::string& base) {
    return "<script>window.__pwned = 'script'; document.title = 'pwned';</script>\n"
           "<img src=\"" +
           base +
           "/img.png\" onerror=\"window.__pwned='onerror'\">\n"
           "<img src=\"file:///etc/hostname\" onload=\"window.__pwned='file'\">\n"
           "<iframe src=\"" +
           base +
           "/frame\"></iframe>\n"
           "<iframe srcdoc=\"&lt;script&gt;parent.__pwned='srcdoc'&lt;/script&gt;\"></iframe>\n"
           "<svg onload=\"window.__pwned='svg'\"><image href=\"" +
           base +
           "/svg.png\"/></svg>\n"
           "<meta http-equiv=\"refresh\" content=\"0;url=" +
           base +
           "/refresh\">\n"
           "<link rel=\"stylesheet\" href=\"" +
           base +
           "/style.css\">\n"
           "<style>@import url(" +
           base + "/import.css); body{background:url(" + base +
           "/bg.png)}</style>\n"
           "<object data=\"" +
           base +
           "/object\"></object>\n"
           "<video src=\"" +
           base + "/v.mp4\" poster=\"" + base +
           "/poster.png\" autoplay></video>\n"
           "<details open ontoggle=\"window.__pwned='toggle'\"><summary>s</summary>x</details>\n"
           "<p style=\"background:url(" +
           base +
           "/inline.png)\">styled</p>\n"
           "<form action=\"" +
           base +
           "/form\"><input autofocus onfocus=\"window.__pwned='focus'\"></form>\n"
           "<a id=\"js\" href=\"javascript:window.__pwned='link'\">js</a>\n";
}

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
        std::string result;
        bool done = false;
        struct Call {
            std::string* result;
            bool* done;
        } call{&result, &done};
        webkit_web_view_evaluate_javascript(
            window->webView(), script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* async, gpointer data) {
                auto* call = static_cast<Call*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(source), async, &error);
                if (value) {
                    char* text = jsc_value_to_string(value);
                    *call->result = text;
                    g_free(text);
                    g_object_unref(value);
                } else {
                    *call->result = std::string("<error: ") + (error ? error->message : "?") + ">";
                    g_clear_error(&error);
                }
                *call->done = true;
            },
            &call);
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return result;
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

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time) needs no display.
    if (!GTEST_FLAG_GET(list_tests)) {
        if (!gtk_init_check()) {
            std::fprintf(stderr, "no display: run under xvfb-run\n");
            return 1;
        }
        Gtk::init_gtkmm_internals();
    }
    return RUN_ALL_TESTS();
}
