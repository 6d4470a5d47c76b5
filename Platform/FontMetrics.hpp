#pragma once

#include "Platform/FontDescription.hpp"

namespace tolva {

// The vertical measures of a font as Pango lays it out, in the font's own unit (a font of size
// 16 is measured as if 16 units tall, like TextWidth): ascent and descent above and below the
// baseline, and the heights of the lower-case x and of the capitals above it. A font without
// those two heights in its tables gets HarfBuzz's estimates.
struct FontMetrics {
    double ascent = 0;
    double descent = 0;
    double xHeight = 0;
    double capHeight = 0;

    // Measured once per font and thread, then remembered. Never fails: a font that cannot be
    // found measures as whatever fontconfig substitutes.
    static FontMetrics of(const FontDescription& font);
};

}  // namespace tolva
