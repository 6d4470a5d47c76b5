#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Platform/Point.hpp"
#include "Platform/Rect.hpp"
#include "Platform/TextRange.hpp"

namespace tolva {

// What the live editor's decorations and hit tests need to know of the laid-out text, all in
// the coordinates the decorations are drawn in (y grows downward). The text view answers for
// its current layout; tests answer with a fixed grid.
class TextGeometry {
  public:
    // The text column: its left edge and width, and the padding between its edges and the
    // text (lines are laid out from x + padding to x + width - padding).
    struct Column {
        double x = 0;
        double width = 0;
        double padding = 0;
    };

    // The glyphs of a range: their bounding rectangle, the baseline of the first one and the
    // x-height of the font at its character.
    struct GlyphBox {
        Rect bounds;
        double baseline = 0;
        double xHeight = 0;
    };

    // The size and cap height of the regular body font at the editor's text size.
    struct BodyFont {
        double size = 0;
        double capHeight = 0;
    };

    virtual ~TextGeometry() = default;

    virtual Column column() const = 0;
    // One rectangle per laid-out line fragment of the lines that hold `range`, in text order,
    // each as wide as the column (x = column x) and as tall as the whole fragment; a line
    // without glyphs has none. Empty when nothing is laid out.
    virtual std::vector<Rect> fragments(TextRange range) const = 0;
    // The union of those rectangles (empty when there are none). A layout that knows its
    // lines are stacked in order may answer from the first and last line alone.
    virtual Rect extent(TextRange range) const {
        Rect all;
        for (const Rect& fragment : fragments(range)) all = all.unionWith(fragment);
        return all;
    }
    // None when the range starts at or past the end of the text.
    virtual std::optional<GlyphBox> glyphBox(TextRange range) const = 0;
    // The character whose glyph lies nearest to `p`; none for an empty text.
    virtual std::optional<std::size_t> characterNearest(Point p) const = 0;
    // The bounding rectangle of one character's glyph.
    virtual std::optional<Rect> characterBox(std::size_t index) const = 0;
    virtual BodyFont bodyFont() const = 0;
};

}  // namespace tolva
