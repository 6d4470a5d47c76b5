#pragma once

// Helpers for tests that drive a real web view under a display server: running the main loop
// until something holds, evaluating the application's own scripts, a loopback listener that
// counts connections, and a page full of hostile markup.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/Support/MainLoopSpin.hpp"

namespace tolva::testing {

// The result of a script evaluated by the application, as text ("<error: ...>" on failure).
inline std::string evaluate(WebKitWebView* view, const std::string& script) {
    struct Call {
        std::string result;
        bool done = false;
    } call;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
            auto* call = static_cast<Call*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
            if (value) {
                char* text = jsc_value_to_string(value);
                call->result = text;
                g_free(text);
                g_object_unref(value);
            } else {
                call->result = std::string("<error: ") + (error ? error->message : "?") + ">";
                g_clear_error(&error);
            }
            call->done = true;
        },
        &call);
    if (!spinUntil([&] { return call.done; })) return "<error: no answer>";
    return call.result;
}

// The web processes that this test program started (its children named by WebKit).
inline std::vector<pid_t> webProcesses() {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        int parent = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
        if (parent == ::getpid() && state != 'Z' && name.starts_with("WebKitWebProces"))
            found.push_back(pid);
    }
    ::closedir(proc);
    return found;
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

// Hostile raw HTML: every way a page could run a script or reach the network or the disk,
// each pointing at `base`. A script that ran leaves its name in window.__pwned.
inline std::string hostileHTML(const std::string& base) {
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

}  // namespace tolva::testing
