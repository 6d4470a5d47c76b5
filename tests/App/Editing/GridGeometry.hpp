#pragma once

// A laid-out text for tests of the live editor's decorations: every character is a cell 10
// wide and 21 tall, lines wrap after `wrap` characters, the column starts at x 100 and is 700
// wide with a padding of 5, and the first row starts at y 44. Baselines lie 15 below a row's
// top; the x-height is 8; the body font is 16 points with a cap height of 11.4.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "App/Editing/TextGeometry.hpp"
#include "Platform/AttributedText.hpp"

namespace tolva::test {

class GridGeometry : public TextGeometry {
  public:
    static constexpr double left = 105;  // column x + padding
    static constexpr double top = 44;
    static constexpr double cell = 10;
    static constexpr double row = 21;

    explicit GridGeometry(const std::u16string& text, std::size_t wrap = 69) : text_(text) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(u'\n', start);
            const bool terminated = end != std::u16string::npos;
            if (!terminated) end = text.size();
            // Rows of one line; the last one also holds the line's terminator.
            std::size_t at = start;
            do {
                const std::size_t stop = std::min(at + wrap, end);
                rows_.push_back(Row{start, at, stop == end && terminated ? stop + 1 : stop});
                at = stop;
            } while (at < end);
            start = terminated ? end + 1 : end;
        }
    }

    Column column() const override { return Column{100, 700, 5}; }

    std::vector<Rect> fragments(TextRange range) const override {
        std::vector<Rect> out;
        const TextRange lines = AttributedText::lineRange(text_, range);
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (rows_[r].line >= lines.location &&
                rows_[r].line < std::max(lines.end(), lines.location + 1)) {
                out.push_back(Rect{100, top + r * row, 700, row});
            }
        }
        return out;
    }

    std::optional<GlyphBox> glyphBox(TextRange range) const override {
        if (range.location >= text_.size()) return std::nullopt;
        Rect bounds = *characterBox(range.location);
        for (std::size_t i = range.location + 1; i < std::min(range.end(), text_.size()); ++i) {
            bounds = bounds.unionWith(*characterBox(i));
        }
        return GlyphBox{bounds, characterBox(range.location)->y + 15, 8};
    }

    std::optional<std::size_t> characterNearest(Point p) const override {
        if (rows_.empty()) return std::nullopt;
        const double at = std::floor((p.y - top) / row);
        const std::size_t r = at < 0 ? 0 : std::min(static_cast<std::size_t>(at), rows_.size() - 1);
        const double column = std::floor((p.x - left) / cell);
        const std::size_t last = rows_[r].end - rows_[r].start - 1;
        return rows_[r].start + (column < 0 ? 0 : std::min(static_cast<std::size_t>(column), last));
    }

    std::optional<Rect> characterBox(std::size_t index) const override {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (index >= rows_[r].start && index < rows_[r].end) {
                return Rect{left + (index - rows_[r].start) * cell, top + r * row, cell, row};
            }
        }
        return std::nullopt;
    }

    BodyFont bodyFont() const override { return BodyFont{16, 11.4}; }

  private:
    struct Row {
        std::size_t line;   // start of the line the row belongs to
        std::size_t start;  // first character of the row
        std::size_t end;    // after its last character (its line's terminator included)
    };
    std::u16string text_;
    std::vector<Row> rows_;
};

}  // namespace tolva::test
