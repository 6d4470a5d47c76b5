#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "Platform/TextRange.hpp"

namespace tolva {

// The values of one attribute key over a text, as runs: each run holds one value (or none)
// from its start up to the next run's start (the last one up to the text's length). Neighbour
// runs always hold different values, and no run is empty unless the text is, so a run is the
// longest stretch of one value. Lookups are binary searches; edits move the runs after them.
template <class V>
class AttributeRuns {
  public:
    struct Run {
        std::size_t start;
        std::optional<V> value;
    };

    explicit AttributeRuns(std::size_t length = 0, std::optional<V> value = std::nullopt)
        : length_(length) {
        runs_.push_back({0, length ? std::move(value) : std::nullopt});
    }

    std::size_t length() const { return length_; }
    const std::vector<Run>& runs() const { return runs_; }

    // The index of the run holding `position` (the last run for positions at or past the end).
    std::size_t runIndex(std::size_t position) const {
        auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                                   [](std::size_t p, const Run& run) { return p < run.start; });
        return static_cast<std::size_t>(it - runs_.begin()) - 1;
    }
    std::size_t runEnd(std::size_t index) const {
        return index + 1 < runs_.size() ? runs_[index + 1].start : length_;
    }

    // The value at `position` and its run's range; none at or past the end.
    const std::optional<V>& valueAt(std::size_t position, TextRange* effective) const {
        static const std::optional<V> none;
        if (position >= length_) {
            if (effective) *effective = TextRange{length_, 0};
            return none;
        }
        const std::size_t i = runIndex(position);
        if (effective) *effective = TextRange{runs_[i].start, runEnd(i) - runs_[i].start};
        return runs_[i].value;
    }

    // Gives [lo, hi) the value `value` (none removes the key there). 0 <= lo <= hi <= length.
    void assign(std::size_t lo, std::size_t hi, const std::optional<V>& value) {
        if (lo >= hi) return;
        const std::size_t i = runIndex(lo);
        const std::size_t j = runIndex(hi - 1);
        if (i == j && runs_[i].value == value) return;
        const std::size_t tailEnd = runEnd(j);
        Run pieces[3];
        std::size_t count = 0;
        if (runs_[i].start < lo) pieces[count++] = Run{runs_[i].start, runs_[i].value};
        pieces[count++] = Run{lo, value};
        if (hi < tailEnd) pieces[count++] = Run{hi, runs_[j].value};
        splice(i, j + 1, pieces, count);
        mergeAround(i > 0 ? i - 1 : 0, i + count + 1);
    }

    // The text's characters in [lo, hi) are replaced by `inserted` characters, which take the
    // value of the first replaced character, or at an insertion point that of the character
    // before it, or at the very start that of the character after it.
    void replace(std::size_t lo, std::size_t hi, std::size_t inserted) {
        if (hi > lo) {
            // The replaced stretch takes one value, then shrinks or grows in place.
            std::optional<V> first = valueAt(lo, nullptr);
            assign(lo, hi, first);
            const std::size_t carrier = runIndex(lo);
            shiftFrom(carrier + 1,
                      static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(hi - lo));
            length_ = length_ - (hi - lo) + inserted;
            if (inserted == 0) dropEmpty(carrier);
        } else if (inserted > 0) {
            // The run holding the character before the insertion point (or the first run)
            // grows; every run after it moves.
            const std::size_t carrier = lo > 0 ? runIndex(lo - 1) : 0;
            shiftFrom(carrier + 1, static_cast<std::ptrdiff_t>(inserted));
            length_ += inserted;
        }
        if (length_ == 0) runs_.assign(1, Run{0, std::nullopt});
    }

  private:
    // Replaces runs_[first, last) with the given pieces.
    void splice(std::size_t first, std::size_t last, Run* pieces, std::size_t count) {
        const std::size_t old = last - first;
        const std::size_t common = std::min(old, count);
        for (std::size_t k = 0; k < common; ++k) runs_[first + k] = std::move(pieces[k]);
        if (old > count) {
            runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first + count),
                        runs_.begin() + static_cast<std::ptrdiff_t>(last));
        } else if (count > old) {
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(last),
                         std::make_move_iterator(pieces + common),
                         std::make_move_iterator(pieces + count));
        }
    }

    // Merges equal neighbours among runs_[from, to].
    void mergeAround(std::size_t from, std::size_t to) {
        to = std::min(to, runs_.size() - 1);
        for (std::size_t k = to; k > from; --k) {
            if (runs_[k].value == runs_[k - 1].value) {
                runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }

    void shiftFrom(std::size_t index, std::ptrdiff_t delta) {
        for (std::size_t k = index; k < runs_.size(); ++k) {
            runs_[k].start =
                static_cast<std::size_t>(static_cast<std::ptrdiff_t>(runs_[k].start) + delta);
        }
    }

    // After a deletion the run at `index` may have become empty; drop it and merge the two
    // runs that then meet.
    void dropEmpty(std::size_t index) {
        if (runs_.size() < 2 || runEnd(index) != runs_[index].start) return;
        if (index == 0 && runs_.size() > 1) {
            runs_.erase(runs_.begin());
            runs_[0].start = 0;
            return;
        }
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(index));
        if (index < runs_.size()) mergeAround(index - 1, index);
    }

    std::vector<Run> runs_;
    std::size_t length_ = 0;
};

}  // namespace tolva
