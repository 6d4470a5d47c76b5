#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Editing/DecorationShape.hpp"
#include "App/Editing/Palette.hpp"
#include "App/Editing/TextGeometry.hpp"
#include "Platform/AttributedText.hpp"
#include "Platform/Point.hpp"
#include "Platform/Rect.hpp"
#include "Platform/TextRange.hpp"

namespace tolva {

// What the live editor draws behind its text and what a click on it hits, worked out from the
// styled text (its `mdDeco`, `mdHidden` and `mdLink` attributes) and the layout's geometry.
struct LiveDecorations {
    // The shapes of the decorations of the characters in `visible`, in text order: a code
    // block's rounded background once per block however many of its runs are visible, quote
    // bars on every line fragment, a thematic break's rule only while its characters are
    // concealed, bullets, and task boxes empty or ticked.
    static std::vector<DecorationShape> shapes(const AttributedText& text, TextRange visible,
                                               const TextGeometry& geometry,
                                               const Palette& palette);

    // The square of a task box whose bracket text has the glyph box `glyphs`.
    static Rect boxRect(const TextGeometry::GlyphBox& glyphs, const TextGeometry::BodyFont& body);

    // A task box near a point: its range (the "[ ]" or "[x]") and whether it is ticked.
    struct TaskBox {
        TextRange range;
        bool ticked = false;
        friend bool operator==(const TaskBox&, const TaskBox&) = default;
    };
    // The task box on the line of the character nearest `p` whose square, grown by 4 on each
    // side, holds `p` and whose text still reads "[ ]", "[x]" or "[X]"; none otherwise.
    static std::optional<TaskBox> taskBox(const AttributedText& text, const TextGeometry& geometry,
                                          Point p);

    // The character under `p`: the one nearest it, when `p` lies within 2 of its glyph.
    static std::optional<std::size_t> characterAt(const AttributedText& text,
                                                  const TextGeometry& geometry, Point p);

    // The URI of the link under `p` that may be opened (see `openableURI`), or none.
    static std::optional<std::string> link(const AttributedText& text, const TextGeometry& geometry,
                                           Point p);

    // A link destination as it is handed to the system's handler: the destination accepted by
    // the page's link rule (trimmed), and only when that very text starts with the scheme
    // http, https or mailto (any letter case). Relative destinations and every other scheme
    // are refused.
    static std::optional<std::string> openableURI(std::string_view destination);
};

}  // namespace tolva
