#pragma once

#include <optional>
#include <string>

#include "App/Editing/CodeFont.hpp"
#include "App/Editing/TextFont.hpp"
#include "Platform/FontDescription.hpp"

namespace tolva {

// The face choice of a window and its base text size in points (the windows clamp the
// stored size to 13...22). Equal when the sizes are numerically equal and both faces are.
struct FontSettings {
    TextFont text = TextFont::geist;
    CodeFont code = CodeFont::geistMono;
    double size = 16;

    // The font of the code face (`mono`) or the text face at `size` points and `weight` on the
    // CSS scale; only the faces of the receiver are used. The weight snaps to regular (below
    // 490), medium (from 490), semibold (from 590) or bold (from 690). A named face that
    // fontconfig does not know falls back to the system font (text) or the monospaced system
    // font (code) at that snapped weight. Fonts are made once per exact (face, size, weight)
    // and kept for the life of the process; the same request returns the same object.
    // Main thread only: the cache has no lock.
    const FontDescription& font(bool mono, double size, double weight) const;

    // The named face that `font` asks fontconfig for, none for the system faces (system,
    // newYork, sfMono), which need no lookup.
    std::optional<std::string> faceName(bool mono, double weight) const;

    // The face choice, and with `includeSize` the size in pixels (truncated, plus one), as one
    // line of CSS for the page.
    std::string css(bool includeSize) const;

    friend bool operator==(const FontSettings&, const FontSettings&) = default;
};

}  // namespace tolva
