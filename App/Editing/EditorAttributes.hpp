#pragma once

#include "Platform/TextAttributes.hpp"

// The live editor's own attribute keys, its internal protocol between the styling, the
// concealment and the view. `mdMarker` (true) marks markup that is hidden outside the active
// lines; `mdHidden` (true, written only by the concealment) suppresses a glyph; `mdDeco` names
// a decoration drawn behind the text ("code", "quote:" depth ":" colour, "hr", "bullet", "box",
// "boxOn"); `mdLink` holds a link's destination.
namespace tolva::key {

inline constexpr FlagKey<0> mdMarker{"tolva.md.marker"};
inline constexpr FlagKey<1> mdHidden{"tolva.md.hidden"};
inline constexpr TextKey<0> mdDeco{"tolva.md.deco"};
inline constexpr TextKey<1> mdLink{"tolva.md.link"};

}  // namespace tolva::key
