/*
 * Turns scroll positions into fractions and back so that two views follow each other. An editor
 * scroll goes straight out as a script; a wheel event takes the longer path scheduleQuery,
 * queryPreview, answered, scrollEditor, with a deferral and an asynchronous answer in between.
 * queryInFlight_ stays set until the answer has been applied, and either view may detach
 * meanwhile, so the later steps test the pointers again.
 */
#include "App/Editing/ScrollSync.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tolva {

ScrollSync::ScrollSync() : self_(std::make_shared<ScrollSync*>(this)) {}

void ScrollSync::attachEditor(Editor* view) { editor_ = view; }

void ScrollSync::detachEditor(const Editor* view) {
    if (editor_ == view) editor_ = nullptr;
}

void ScrollSync::attachPreview(Preview* view) { preview_ = view; }

void ScrollSync::detachPreview(const Preview* view) {
    if (preview_ == view) preview_ = nullptr;
}

std::optional<double> ScrollSync::editorFraction() const {
    if (!editor_) return std::nullopt;
    const std::optional<Geometry> geometry = editor_->geometry();
    if (!geometry) return std::nullopt;
    const double scrollable = geometry->contentHeight - geometry->visibleHeight;
    // Content 1000, visible 200 and offset 400 give 400 / 800 = 0.5.
    return scrollable > 1 ? geometry->offset / scrollable : 0.0;
}

std::string ScrollSync::scrollScript(double fraction) {
    // to_chars ignores the locale: a decimal comma would break the script.
    char digits[32];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, fraction, std::chars_format::fixed, 6).ptr;
    return "window.scrollTo(0, Math.max(0, document.documentElement.scrollHeight - "
           "window.innerHeight) * " +
           std::string(digits, end) + ")";
}

void ScrollSync::scrollPreview(double fraction) {
    if (!preview_ || !std::isfinite(fraction)) return;
    preview_->run(scrollScript(std::clamp(fraction, 0.0, 1.0)));
}

void ScrollSync::editorDidScroll() {
    if (applyingToEditor_) return;
    if (const std::optional<double> fraction = editorFraction()) scrollPreview(*fraction);
}

void ScrollSync::previewDidScroll(const Preview* view) {
    if (!view || view != preview_) return;
    scheduleQuery();
}

// At most one query is scheduled or running; wheel events meanwhile only mark one more.
void ScrollSync::scheduleQuery() {
    if (queryInFlight_) {
        queryPending_ = true;
        return;
    }
    queryInFlight_ = true;
    // The work may run after the coupler is gone, so it captures a Ref and not this.
    preview_->defer([self = ref()] {
        if (ScrollSync* sync = self.get()) sync->queryPreview();
    });
}

void ScrollSync::queryPreview() {
    if (!preview_) {
        // The preview detached after scheduling. Were the flag left set, later wheel events would
        // only mark queryPending_ and start no query.
        queryInFlight_ = false;
        return;
    }
    preview_->query(std::string(queryScript), [self = ref()](Answer answer) {
        if (ScrollSync* sync = self.get()) sync->answered(answer);
    });
}

void ScrollSync::answered(Answer answer) {
    if (answer) {
        const auto [y, scrollable] = *answer;
        scrollEditor(scrollable > 1 ? y / scrollable : 0.0);
    }
    // Cleared before scheduleQuery below, which would otherwise only set queryPending_ again. A
    // failed answer gets here too, so it does not block later queries.
    queryInFlight_ = false;
    if (queryPending_) {
        queryPending_ = false;
        if (preview_) {
            scheduleQuery();
        }
    }
}

void ScrollSync::scrollEditor(double fraction) {
    if (!editor_ || !std::isfinite(fraction)) return;
    const std::optional<Geometry> geometry = editor_->geometry();
    if (!geometry) return;
    const double scrollable = geometry->contentHeight - geometry->visibleHeight;
    // The negated comparison also returns when a height is NaN.
    if (!(scrollable > 1)) return;
    applyingToEditor_ = true;
    editor_->scrollTo(std::round(std::clamp(fraction, 0.0, 1.0) * scrollable));
    applyingToEditor_ = false;
}

}  // namespace tolva
