#pragma once

#include <array>

#include "Platform/Color.hpp"
#include "Platform/Point.hpp"
#include "Platform/Rect.hpp"

namespace tolva {

// One drawing operation of the live editor's decorations, in the view's drawing space.
struct DecorationShape {
    enum class Kind {
        fill,           // `rect` filled
        roundedFill,    // `rect` with corner `radius` filled
        circle,         // the circle inscribed in `rect` filled
        roundedStroke,  // `rect` with corner `radius` stroked `lineWidth` wide
        checkMark,      // the open path through `points` stroked `lineWidth` wide, round caps
                        // and joins
    };

    Kind kind = Kind::fill;
    Color colour;
    Rect rect;
    double radius = 0;
    double lineWidth = 0;
    std::array<Point, 3> points{};

    friend bool operator==(const DecorationShape&, const DecorationShape&) = default;
};

}  // namespace tolva
