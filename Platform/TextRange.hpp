#pragma once

#include <algorithm>
#include <cstddef>

namespace tolva {

// A range of UTF-16 code units: start offset and length.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    bool contains(std::size_t index) const { return index >= location && index < end(); }
    // How many units this range shares with `other` (0 when they only touch or are apart).
    std::size_t overlap(TextRange other) const {
        const std::size_t lo = std::max(location, other.location);
        const std::size_t hi = std::min(end(), other.end());
        return hi > lo ? hi - lo : 0;
    }
    // The smallest range that holds both.
    TextRange united(TextRange other) const {
        const std::size_t lo = std::min(location, other.location);
        const std::size_t hi = std::max(end(), other.end());
        return TextRange{lo, hi - lo};
    }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace tolva
