#include "App/Editing/CodePointOffsets.hpp"

#include <algorithm>
#include <iterator>

namespace tolva {

namespace {

bool isHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the positions (plus `base`) of the pairs in `text`.
void collect(std::u16string_view text, std::size_t base, std::vector<std::size_t>& out) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (isHigh(text[i]) && isLow(text[i + 1])) {
            out.push_back(base + i);
            ++i;
        }
    }
}

}  // namespace

void CodePointOffsets::reset(std::u16string_view text) {
    pairs_.clear();
    collect(text, 0, pairs_);
}

void CodePointOffsets::replace(TextRange range, std::u16string_view inserted) {
    // A pair that starts just before the edit and is cut by it is no pair any more; GTK only
    // edits whole characters, so this only guards the table.
    auto first = std::lower_bound(pairs_.begin(), pairs_.end(), range.location);
    if (first != pairs_.begin() && *(first - 1) + 1 == range.location && range.length > 0) --first;
    auto last = std::lower_bound(first, pairs_.end(), range.end());
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(range.length);
    for (auto it = last; it != pairs_.end(); ++it) {
        *it = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*it) + delta);
    }
    std::vector<std::size_t> added;
    collect(inserted, range.location, added);
    const auto at = pairs_.erase(first, last);
    pairs_.insert(at, added.begin(), added.end());
}

std::size_t CodePointOffsets::toCodePoints(std::size_t utf16) const {
    const auto before = std::lower_bound(pairs_.begin(), pairs_.end(), utf16);
    return utf16 - static_cast<std::size_t>(before - pairs_.begin());
}

std::size_t CodePointOffsets::toUTF16(std::size_t codePoints) const {
    // Pair i starts at code point pairs_[i] - i, which grows strictly with i.
    std::size_t lo = 0;
    std::size_t hi = pairs_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (pairs_[mid] - mid < codePoints) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return codePoints + lo;
}

}  // namespace tolva
