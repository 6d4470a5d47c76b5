#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "Platform/TextRange.hpp"

namespace tolva {

// Converts between the UTF-16 offsets of a text and its code-point offsets (what GTK's text
// buffer counts). It keeps only the sorted UTF-16 positions of the characters outside the
// Basic Multilingual Plane, so a conversion is a binary search and an edit touches the table
// from the edit on, never the whole text.
class CodePointOffsets {
  public:
    CodePointOffsets() = default;
    explicit CodePointOffsets(std::u16string_view text) { reset(text); }

    // Forgets everything and reads `text` afresh.
    void reset(std::u16string_view text);
    // The characters in `range` (UTF-16, in the text before the edit) were replaced by
    // `inserted`.
    void replace(TextRange range, std::u16string_view inserted);

    // The code-point offset of a UTF-16 offset; an offset between the two halves of a pair
    // counts as the pair's start.
    std::size_t toCodePoints(std::size_t utf16) const;
    // The UTF-16 offset of a code-point offset.
    std::size_t toUTF16(std::size_t codePoints) const;

    // The number of characters outside the Basic Multilingual Plane.
    std::size_t pairs() const { return pairs_.size(); }

  private:
    std::vector<std::size_t> pairs_;  // UTF-16 position of each surrogate pair's first unit
};

}  // namespace tolva
