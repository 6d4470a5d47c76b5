#pragma once

namespace tolva {

// A text column of a fixed width kept centred in a wider text view, by horizontal insets
// that never drop below a minimum.
struct TextColumn {
    double width = 0;         // the column's width in points
    double minimumInset = 0;  // the least inset on either side

    // max(round((viewWidth - width) / 2), minimumInset), halves rounded away from zero.
    double inset(double viewWidth) const;

    // Whether a view whose inset is `current` takes `next`: a move of half a point or less
    // leaves the inset as it is.
    static bool changes(double current, double next);
};

}  // namespace tolva
