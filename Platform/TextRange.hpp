#pragma once

#include <cstddef>

namespace tolva {

// A range of UTF-16 code units: start offset and length.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    bool contains(std::size_t index) const { return index >= location && index < end(); }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace tolva
