#pragma once

// Shared pieces of the GUI timing harnesses: a generated mixed document, a main-loop stall
// meter and a few statistics.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tolva::bench {

using Clock = std::chrono::steady_clock;

inline double milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A Markdown text of about `bytes` bytes: headings, prose with inline markup and math, lists,
// tables and highlighted code, varied by `seed`.
inline std::string mixedDocument(std::size_t bytes, int seed) {
    std::string out;
    for (int n = 0; out.size() < bytes; ++n) {
        const std::string i = std::to_string(n) + "-" + std::to_string(seed);
        out += "## Section " + i + " on *parsing* and **rendering**\n\n";
        out +=
            "A paragraph with _emphasis_, **strong text**, ~~struck~~ words, `inline code`, a "
            "[link](https://example.org/" +
            i +
            ") and the formula $a^2 + b^2 = c^2$, with more plain words to give the "
            "paragraph a realistic length for prose in a document.\n\n";
        out += "- first item\n- second item with `code`\n  - nested item\n- [x] done task\n\n";
        out += "| Name | Value |\n|:-----|------:|\n| row " + i + " | 42 |\n| other | 7 |\n\n";
        out += "```cpp\nint area(int r) {\n    return 3 * r * r;  // " + i + "\n}\n```\n\n";
        out += "> A quoted line with a [reference](#top).\n\n";
    }
    return out;
}

// Measures how long the main loop goes without running a 1 ms timer: the longest gap between
// two ticks, less the tick itself, is the longest stall.
class StallMeter {
  public:
    StallMeter() { source_ = g_timeout_add(1, tick, this); }
    ~StallMeter() { g_source_remove(source_); }
    void reset() {
        last_ = Clock::now();
        longest_ = 0;
    }
    double longestMilliseconds() const { return std::max(0.0, longest_ - 1.0); }

  private:
    static gboolean tick(gpointer self) {
        auto* meter = static_cast<StallMeter*>(self);
        const Clock::time_point now = Clock::now();
        meter->longest_ = std::max(meter->longest_, milliseconds(now - meter->last_));
        meter->last_ = now;
        return G_SOURCE_CONTINUE;
    }
    guint source_ = 0;
    Clock::time_point last_ = Clock::now();
    double longest_ = 0;
};

// Runs the main loop until `done` holds.
inline void spinUntil(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace tolva::bench
