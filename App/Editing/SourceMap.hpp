#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/TextRange.hpp"
#include "Shared/MarkdownTree.hpp"

namespace tolva {

// The line table of one text, for turning the parser's (line, UTF-8 column) positions into
// UTF-16 offsets. Lines end exactly where the parser ends them: at LF, at CR, and at CR LF
// (one terminator); a text with n terminators has n + 1 lines, empty ones included. Lengths
// and line texts leave the terminator out.
struct SourceMap {
    std::vector<std::size_t> starts;             // UTF-16 offset of each line's first unit
    std::vector<std::size_t> lengths;            // UTF-16 length of each line, without terminator
    std::vector<std::u16string_view> lines;      // each line's text (views into `text`)
    std::vector<bool> ascii;                     // ASCII characters only, no NUL: bytes = units
    std::size_t length = 0;                      // UTF-16 length of the whole text
    std::shared_ptr<const std::u16string> text;  // the text the lines view; shared by copies
    // For the lines that are not all ASCII: the UTF-8 bytes before each unit of the line and
    // before its end (`lengths[i] + 1` entries from `byteStarts[i]`; the unit after a high
    // surrogate counts the whole pair), so a column is found by binary search instead of by
    // walking the line. ASCII lines have no entries: their `byteStarts` is `asciiLine`.
    // Shared by copies.
    static constexpr std::size_t asciiLine = static_cast<std::size_t>(-1);
    std::vector<std::size_t> byteStarts;
    std::shared_ptr<const std::vector<std::uint32_t>> bytesBefore;

    SourceMap() : SourceMap(std::u16string_view()) {}
    explicit SourceMap(std::u16string_view source) : SourceMap(source, 0) {}
    // The same, with one more line end just before `breakAt` when that lies inside a line (0
    // adds none): where the parser is handed a line end that the text does not have there.
    SourceMap(std::u16string_view source, std::size_t breakAt);

    // The offset of a 1-based line and 1-based UTF-8 byte column. Before the first line it is
    // 0, past the last line the text's length, past a line's end that line's end.
    // Inline, since the live editor converts two positions for every node of every parse;
    // ASCII lines take plain arithmetic.
    std::size_t offset(SourcePosition position) const {
        if (position.line < 1) return 0;
        const std::size_t i = static_cast<std::size_t>(position.line) - 1;
        if (i >= starts.size()) return length;
        const std::size_t column =
            position.column > 1 ? static_cast<std::size_t>(position.column) - 1 : 0;
        const std::size_t within =
            byteStarts[i] == asciiLine ? std::min(column, lengths[i]) : unitsWithin(i, column);
        return std::min(starts[i] + within, length);
    }

    // A node's range: none when the node has none (line 0) or its end maps before its start.
    // The parser's end is the node's last character, so the end is taken one column further.
    std::optional<TextRange> range(const SourceRange& source) const {
        if (source.start.line < 1 || source.end.line < 1) return std::nullopt;
        const std::size_t s = offset(source.start);
        const std::size_t e = offset(SourcePosition{source.end.line, source.end.column + 1});
        if (e < s) return std::nullopt;
        return TextRange{s, e - s};
    }
    std::optional<TextRange> range(const std::optional<SourceRange>& source) const {
        return source ? range(*source) : std::nullopt;
    }

  private:
    // The units of non-ASCII line `i` whose UTF-8 bytes fit in `column`.
    std::size_t unitsWithin(std::size_t i, std::size_t column) const;
};

}  // namespace tolva
