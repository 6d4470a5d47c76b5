#pragma once

#include <gtk/gtk.h>

#include "App/Editing/Gtk/DecoratedView.hpp"
#include "App/Editing/TextGeometry.hpp"

namespace tolva {

// The geometry of a text view's current layout in its buffer coordinates, the space the
// decorations are drawn in. Line rectangles come from the view's line ranges, glyph boxes from
// character locations, baselines and heights from the fonts' metrics.
class TextViewGeometry : public TextGeometry {
  public:
    explicit TextViewGeometry(DecoratedView& view);

    Column column() const override;
    std::vector<Rect> fragments(TextRange range) const override;
    Rect extent(TextRange range) const override;
    std::optional<GlyphBox> glyphBox(TextRange range) const override;
    std::optional<std::size_t> characterNearest(Point p) const override;
    std::optional<Rect> characterBox(std::size_t index) const override;
    BodyFont bodyFont() const override;

    // A point of the widget in buffer coordinates.
    Point toBuffer(Point widget) const;
    // A point of the buffer in widget coordinates.
    Point toWidget(Point buffer) const;
    // The whole lines the view shows now, terminators included.
    TextRange visibleRange() const;

  private:
    GtkTextView* gtkView() const;
    // The vertical range of the buffer line holding `iter`.
    Rect lineRect(const GtkTextIter& iter) const;

    DecoratedView& view_;
};

}  // namespace tolva
