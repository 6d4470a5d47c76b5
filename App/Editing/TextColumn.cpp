/*
 * Centres a column by its insets and filters out tiny changes.
 */
#include "App/Editing/TextColumn.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

// Width 601 in a view of 800: 99.5 rounds to 100.
double TextColumn::inset(double viewWidth) const {
    return std::max(std::round((viewWidth - width) * 0.5), minimumInset);
}

bool TextColumn::changes(double current, double next) { return std::abs(next - current) > 0.5; }

}  // namespace tolva
