#pragma once

#include <string_view>

#include "Platform/FontDescription.hpp"

namespace tolva {

// The advance width of a line of text set in one font, in the font's own unit (a font of
// size 16 is measured as if 16 units tall, so widths and sizes share their unit). Shaped by
// Pango over fontconfig, as the text views lay text out. Never fails: an empty text, or a
// font that cannot be found, measures with whatever fontconfig substitutes (0 for no text).
// Each thread keeps its own layout context.
struct TextWidth {
    static double measure(std::u16string_view text, const FontDescription& font);
};

}  // namespace tolva
