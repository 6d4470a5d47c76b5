#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "App/Editing/ScrollSync.hpp"

namespace tolva {

// When the preview renders and what it does around a load. An update whose text, base folder
// and CSS are all unchanged does nothing; any other starts a render 140 ms later, after the last
// of a burst of updates, and stops the one before (its delay, or the render itself through its
// stop token). A finished render that is still the latest reads the page's scroll offset, loads
// its page and, once loaded, puts the reader back: at the editor's position when coupled,
// otherwise where the reader was. The clock, the renderer and the web view are the host's.
// Main thread only.
class PreviewSchedule {
  public:
    struct Request {
        std::string markdown;
        std::filesystem::path baseDir;
        std::string css;
    };

    class Host {
      public:
        virtual ~Host() = default;
        // Calls `fire` once on the main loop after `delay`, unless the handle is dropped first.
        virtual std::shared_ptr<void> after(std::chrono::milliseconds delay,
                                            std::function<void()> fire) = 0;
        // Renders `request` away from the main loop and calls `done` on the main loop with the
        // page. `stop` is requested when the render is no longer wanted.
        virtual void render(Request request, std::stop_token stop,
                            std::function<void(std::string page)> done) = 0;
        // Evaluates `script` in the shown page and calls `done` once, on the main loop, with
        // its numeric answer or none.
        virtual void evaluateNumber(const std::string& script,
                                    std::function<void(std::optional<double>)> done) = 0;
        // Evaluates `script` in the shown page and forgets it.
        virtual void run(const std::string& script) = 0;
        // Shows `page`.
        virtual void load(const std::string& page) = 0;
    };

    static constexpr std::chrono::milliseconds delay{140};

    explicit PreviewSchedule(Host& host);
    ~PreviewSchedule();
    PreviewSchedule(const PreviewSchedule&) = delete;
    PreviewSchedule& operator=(const PreviewSchedule&) = delete;

    void update(std::string_view markdown, const std::filesystem::path& baseDir,
                std::string_view css);

    // The coupler that places the page after each load; null: the reader's own place is kept.
    void setScrollSync(ScrollSync* sync);

    // The shown page finished loading.
    void loadFinished();

    // What identifies a render: the text's 64-bit hash in decimal, the base folder and the CSS,
    // joined by "|".
    static std::string contentKey(std::string_view markdown, const std::filesystem::path& baseDir,
                                  std::string_view css);

    // The script that scrolls a reloaded page back to `offset`, truncated to whole pixels;
    // none for an offset that is missing, not finite, or not past the top.
    static std::optional<std::string> restoreScript(std::optional<double> offset);

  private:
    void fire(std::uint64_t task, Request request);
    void rendered(std::uint64_t task, std::string page);

    Host& host_;
    ScrollSync::Ref sync_;
    std::string lastKey_;
    std::uint64_t task_ = 0;
    std::shared_ptr<void> timer_;
    std::stop_source stop_;
    std::optional<double> pendingScroll_;
    std::shared_ptr<PreviewSchedule*> self_;
};

}  // namespace tolva
