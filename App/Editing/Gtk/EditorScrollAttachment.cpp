/*
 * Bridges a GTK adjustment and the scroll coupler in both directions. The coupler is reached
 * through a reference that is tested before each use, since it may be gone first.
 */
#include "App/Editing/Gtk/EditorScrollAttachment.hpp"

namespace tolva {

EditorScrollAttachment::EditorScrollAttachment(ScrollSync& sync,
                                               Glib::RefPtr<Gtk::Adjustment> adjustment)
    : sync_(sync.ref()), adjustment_(std::move(adjustment)) {
    sync.attachEditor(this);
    changed_ = adjustment_->signal_value_changed().connect([this] {
        if (ScrollSync* coupler = sync_.get()) coupler->editorDidScroll();
    });
}

EditorScrollAttachment::~EditorScrollAttachment() {
    // Disconnecting first ensures no scroll is reported during or after detaching.
    changed_.disconnect();
    if (ScrollSync* coupler = sync_.get()) coupler->detachEditor(this);
}

// The adjustment's range starts at `lower`; the coupler counts from the top of the content.
std::optional<ScrollSync::Geometry> EditorScrollAttachment::geometry() const {
    const double lower = adjustment_->get_lower();
    return ScrollSync::Geometry{adjustment_->get_value() - lower, adjustment_->get_upper() - lower,
                                adjustment_->get_page_size()};
}

void EditorScrollAttachment::scrollTo(double offset) {
    // The adjustment clamps the value to its range, and a real change emits `value_changed`, so
    // the coupler also hears of scrolls it made itself.
    adjustment_->set_value(adjustment_->get_lower() + offset);
}

}  // namespace tolva
