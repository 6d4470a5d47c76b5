// Preview latency for a 1 MB document under a display server: from the last keystroke (the
// pane's update) to the page's load finished, less the 140 ms typing delay, beside
// HTMLPage::render of the same text alone; and the longest main-loop stall meanwhile.
//   xvfb-run -a build/bench/PreviewLatencyBench
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <cstdio>

#include "App/Shell/Gtk/PreviewPane.hpp"
#include "GuiBenchSupport.hpp"
#include "Shared/HTMLPage.hpp"

using namespace tolva;
using namespace tolva::bench;

namespace {

int loads = 0;

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) ++loads;
}

}  // namespace

int main() {
    if (!gtk_init_check()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    Gtk::init_gtkmm_internals();
    constexpr int rounds = 7;
    const std::string css = "main{padding:40px 36px 96px}";

    std::vector<double> renders;
    for (int i = 0; i < rounds; ++i) {
        const std::string text = mixedDocument(1'000'000, i);
        const Clock::time_point start = Clock::now();
        const std::string page = HTMLPage::render(text, "/tmp", css);
        renders.push_back(milliseconds(Clock::now() - start));
    }

    Gtk::Window window;
    window.set_default_size(700, 900);
    PreviewPane pane;
    window.set_child(pane);
    window.present();
    g_signal_connect(pane.webView(), "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    pane.update(mixedDocument(1'000'000, 100), "/tmp", css, "#ffffff");
    spinUntil([] { return loads > 0; });

    StallMeter meter;
    // The loop's own stall with the page shown and nothing asked of it, for comparison.
    meter.reset();
    const Clock::time_point idleEnd = Clock::now() + std::chrono::seconds(2);
    spinUntil([&] { return Clock::now() >= idleEnd; });
    const double idleStall = meter.longestMilliseconds();

    std::vector<double> latencies;
    std::vector<double> stalls;
    double longestStall = 0;
    for (int i = 0; i < rounds; ++i) {
        const std::string text = mixedDocument(1'000'000, i);
        const int before = loads;
        // Settle first, so that the stall of this round is its own.
        const Clock::time_point settle = Clock::now() + std::chrono::milliseconds(300);
        spinUntil([&] { return Clock::now() >= settle; });
        meter.reset();
        const Clock::time_point start = Clock::now();
        pane.update(text, "/tmp", css, "#ffffff");
        spinUntil([&] { return loads > before; });
        latencies.push_back(milliseconds(Clock::now() - start) - 140);
        stalls.push_back(meter.longestMilliseconds());
        longestStall = std::max(longestStall, stalls.back());
    }

    std::printf("document: %zu bytes\n", mixedDocument(1'000'000, 0).size());
    std::printf("HTMLPage::render alone: median %.1f ms\n", median(renders));
    std::printf("preview latency after the 140 ms delay: median %.1f ms (min %.1f, max %.1f)\n",
                median(latencies), *std::min_element(latencies.begin(), latencies.end()),
                *std::max_element(latencies.begin(), latencies.end()));
    std::printf("longest main-loop stall: %.1f ms (median of the rounds %.1f ms; idle %.1f ms)\n",
                longestStall, median(stalls), idleStall);
    return 0;
}
