#pragma once

namespace tolva {

// A point of a view's drawing space; y grows downward.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace tolva
