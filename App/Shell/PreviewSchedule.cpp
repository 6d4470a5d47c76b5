/*
 * Turns bursts of updates into one render and one page load, as a chain of callbacks handed to the
 * host. Control runs from update through the timer to fire, from the render to rendered, and from
 * the scroll query to the load; loadFinished then uses up the offset saved just before that load.
 * task_ and stop_ stand for the latest request, and both fire and rendered return when theirs is
 * outdated. The callbacks hold only weak references, so a late one does nothing once the schedule
 * is destroyed.
 */
#include "App/Shell/PreviewSchedule.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace tolva {

namespace {

// A reference to the schedule that reads null once it is gone.
template <typename T>
T* alive(const std::weak_ptr<T*>& self) {
    const std::shared_ptr<T*> strong = self.lock();
    // The raw pointer is used after the lock is released, which holds only because the schedule
    // lives and dies on the main thread.
    return strong ? *strong : nullptr;
}

}  // namespace

PreviewSchedule::PreviewSchedule(Host& host)
    : host_(host), self_(std::make_shared<PreviewSchedule*>(this)) {}

// A pane that goes stops its render; whatever the host still delivers finds the schedule gone.
PreviewSchedule::~PreviewSchedule() { stop_.request_stop(); }

std::string PreviewSchedule::contentKey(std::string_view markdown,
                                        const std::filesystem::path& baseDir,
                                        std::string_view css) {
    const std::uint64_t hash = std::hash<std::string_view>{}(markdown);
    std::string key = std::to_string(hash);
    key += '|';
    key += baseDir.string();
    key += '|';
    key += css;
    return key;
}

std::optional<std::string> PreviewSchedule::restoreScript(std::optional<double> offset) {
    if (!offset || !std::isfinite(*offset) || !(*offset > 0)) return std::nullopt;
    std::array<char, 400> digits;  // the largest double has 309 digits
    // Fixed notation keeps exponents and decimals out of the script: 250.7 gives
    // window.scrollTo(0, 250).
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                   std::trunc(*offset), std::chars_format::fixed, 0)
                         .ptr;
    return "window.scrollTo(0, " + std::string(digits.data(), end) + ")";
}

void PreviewSchedule::setScrollSync(ScrollSync* sync) {
    sync_ = sync ? sync->ref() : ScrollSync::Ref();
}

void PreviewSchedule::update(std::string_view markdown, const std::filesystem::path& baseDir,
                             std::string_view css) {
    std::string key = contentKey(markdown, baseDir, css);
    // A key holds at least two bars, so the first update never equals the empty lastKey_, even for
    // empty text.
    if (key == lastKey_) return;
    lastKey_ = std::move(key);

    stop_.request_stop();
    // A stop request cannot be withdrawn; without a fresh source, fire would return at once for
    // the new task.
    stop_ = std::stop_source();
    const std::uint64_t task = ++task_;
    // The views may not outlive this call, so the request owns copies for the delay.
    Request request{std::string(markdown), baseDir, std::string(css)};
    // Assigning the new handle drops the previous one, which cancels a delay still running.
    timer_ = host_.after(
        delay, [self = std::weak_ptr(self_), task, request = std::move(request)]() mutable {
            if (PreviewSchedule* schedule = alive(self)) schedule->fire(task, std::move(request));
        });
}

void PreviewSchedule::fire(std::uint64_t task, Request request) {
    if (task != task_ || stop_.stop_requested()) return;
    host_.render(std::move(request), stop_.get_token(),
                 [self = std::weak_ptr(self_), task](std::string page) {
                     if (PreviewSchedule* schedule = alive(self))
                         schedule->rendered(task, std::move(page));
                 });
}

// From here on the page is shown even when a newer render has started meanwhile; that one
// shows its own page when it gets here.
void PreviewSchedule::rendered(std::uint64_t task, std::string page) {
    if (task != task_ || stop_.stop_requested()) return;
    // The offset has to be read before the load replaces the page it belongs to.
    host_.evaluateNumber("window.scrollY", [self = std::weak_ptr(self_),
                                            page = std::move(page)](std::optional<double> y) {
        PreviewSchedule* schedule = alive(self);
        if (!schedule) return;
        schedule->pendingScroll_ = y;
        schedule->host_.load(page);
    });
}

void PreviewSchedule::loadFinished() {
    // Taken out and cleared first, so that the early return below cannot leave it for a later
    // load.
    const std::optional<double> offset = pendingScroll_;
    pendingScroll_.reset();
    if (ScrollSync* sync = sync_.get()) {
        if (const std::optional<double> fraction = sync->editorFraction()) {
            sync->scrollPreview(*fraction);
            return;
        }
    }
    if (const std::optional<std::string> script = restoreScript(offset)) host_.run(*script);
}

}  // namespace tolva
