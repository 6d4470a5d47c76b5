#pragma once

#include <string>

namespace tolva {

// A theme's colours, each "#" and six hexadecimal digits. Equal when `dark` and all ten
// texts are equal (texts compared exactly).
struct Palette {
    bool dark = false;
    std::string bg;      // background of editor and page
    std::string fg;      // normal text
    std::string muted;   // markup markers, quoted text, list numbers, front matter
    std::string rule;    // hair lines: thematic breaks, table rules
    std::string codeBg;  // background of code
    std::string codeFg;  // inline code
    std::string accent;  // links, insertion point, selection tint
    std::string bar;     // block-quote bars, unchecked task boxes
    std::string box;     // fill of a checked task box
    std::string boxFg;   // check mark on a checked task box

    // The palette as one line of CSS custom properties for the page, with the six token
    // colours of the highlighter (which depend only on `dark`) and the colour scheme.
    std::string css() const;

    friend bool operator==(const Palette&, const Palette&) = default;
};

}  // namespace tolva
