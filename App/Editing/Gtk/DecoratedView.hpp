#pragma once

#include <gtkmm/textview.h>

#include <string_view>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/Gtk/TextTagMirror.hpp"
#include "App/Editing/Palette.hpp"
#include "Platform/AttributedText.hpp"
#include "Platform/TextRange.hpp"

namespace tolva {

// What the live editor's decorations and input need of the text view they serve: the widget,
// the styled text it mirrors (the truth) with the mirror's offsets, its colours and fonts,
// whether an input method is composing, and its way of making an edit. Ranges count UTF-16
// units of the storage.
class DecoratedView {
  public:
    virtual ~DecoratedView() = default;

    virtual Gtk::TextView& textView() = 0;
    virtual const AttributedText& storage() const = 0;
    virtual const TextTagMirror& mirror() const = 0;
    virtual const Palette& palette() const = 0;
    virtual const FontSettings& fonts() const = 0;
    virtual bool composing() const = 0;

    virtual TextRange selection() const = 0;
    virtual void select(TextRange range) = 0;
    virtual void scrollToSelection() = 0;
    // Replaces `range` with `text` through the view's edit cycle; between `beginAction` and
    // `endAction` every replacement joins one undo step, which the cycle sees as one change.
    virtual bool replace(TextRange range, std::u16string_view text) = 0;
    virtual void beginAction() = 0;
    virtual void endAction() = 0;
};

}  // namespace tolva
