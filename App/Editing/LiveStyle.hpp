#pragma once

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/Palette.hpp"
#include "Platform/TextAttributes.hpp"

namespace tolva {

// The palette and fonts that the live editor styles with.
struct LiveStyle {
    Palette p;
    FontSettings fonts;

    // The attributes every character starts from: the text face at the base size and weight
    // 400, the palette's text colour, and a line height multiple of 1.22 with 2 points of
    // spacing after each paragraph. Exactly these three keys.
    TextAttributes base() const;
};

}  // namespace tolva
