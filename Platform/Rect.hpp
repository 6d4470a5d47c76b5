#pragma once

#include <algorithm>

#include "Platform/Point.hpp"

namespace tolva {

// A rectangle of a view's drawing space (y grows downward): its top-left corner and size.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width * 0.5; }
    double midY() const { return y + height * 0.5; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }

    // Shrunk by dx on the left and right and dy at the top and bottom (grown for negatives).
    Rect insetBy(double dx, double dy) const {
        return Rect{x + dx, y + dy, width - 2 * dx, height - 2 * dy};
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    Rect unionWith(const Rect& other) const {
        if (other.isEmpty()) return *this;
        if (isEmpty()) return other;
        const double left = std::min(x, other.x);
        const double top = std::min(y, other.y);
        return Rect{left, top, std::max(maxX(), other.maxX()) - left,
                    std::max(maxY(), other.maxY()) - top};
    }
    // Whether the point lies inside or on the edge.
    bool contains(Point p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace tolva
