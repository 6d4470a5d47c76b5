#pragma once

#include <string>

namespace tolva {

// A font as the text views ask for it: a family that fontconfig and Pango resolve, a size in
// points and a weight on the CSS scale (400 regular, 500 medium, 600 semibold, 700 bold).
// Slant is not part of the font: it is the text's own obliqueness attribute, so a change of
// weight keeps it.
struct FontDescription {
    std::string family;
    // The named face the font was made from ("Geist-Bold"), empty for the system fonts.
    std::string name;
    double size = 0;
    int weight = 400;
    bool monospaced = false;

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

}  // namespace tolva
