/*
 * Passes the calls of the DecoratedView interface straight on to a LiveTextView and hooks the
 * decoration painter into the layer below its text, so that painter and input code need not know
 * the concrete view.
 */
#include "App/Editing/Gtk/LiveViewDecorations.hpp"

#include "App/Editing/Gtk/DecorationPainter.hpp"
#include "App/Editing/Gtk/LiveTextView.hpp"

namespace tolva {

// view_ is declared before input_ and so is set first; input_ needs that, since its constructor
// already calls textView() to add its controllers.
LiveViewDecorations::LiveViewDecorations(LiveTextView& view) : view_(view), input_(*this) {
    view_.setBelowTextPainter(
        [this](Gtk::Snapshot& snapshot) { DecorationPainter::paint(*this, snapshot.gobj()); });
}

// The painter captures this object, so the view must let go of it here.
LiveViewDecorations::~LiveViewDecorations() { view_.setBelowTextPainter({}); }

Gtk::TextView& LiveViewDecorations::textView() { return view_; }
const AttributedText& LiveViewDecorations::storage() const { return view_.storage(); }
const TextTagMirror& LiveViewDecorations::mirror() const { return view_.mirror(); }
const Palette& LiveViewDecorations::palette() const { return view_.palette(); }
const FontSettings& LiveViewDecorations::fonts() const { return view_.fonts(); }
bool LiveViewDecorations::composing() const { return view_.composing(); }
TextRange LiveViewDecorations::selection() const { return view_.selection(); }
void LiveViewDecorations::select(TextRange range) { view_.select(range); }
void LiveViewDecorations::scrollToSelection() { view_.scrollToSelection(); }
bool LiveViewDecorations::replace(TextRange range, std::u16string_view text) {
    return view_.replace(range, text);
}
void LiveViewDecorations::beginAction() { view_.beginAction(); }
void LiveViewDecorations::endAction() { view_.endAction(); }

}  // namespace tolva
