#pragma once

#include <string>
#include <string_view>

namespace tolva {

// Bounds the nesting of block containers (block quotes, list items, indentation) with a cheap
// scan of each line's leading markers, before any parsing. Only what can nest counts: blanks
// that no marker follows (beyond a marker's own padding) open nothing, and the lines of fenced
// code blocks are neither counted nor changed. Lines end where the parser ends
// them: at a line feed, or at a carriage return that no line feed follows; a carriage return
// before a line feed is an ordinary character of its line.
struct MarkdownLimits {
    // The one nesting limit: the page caps its text at it and the editor styles a text nested
    // deeper plainly.
    static constexpr int nestingLimit = 32;

    // Whether any line nests deeper than `limit` levels.
    static bool exceedsNesting(std::u16string_view text, int limit);
    static bool exceedsNesting(std::string_view utf8, int limit);

    // The text with every over-deep line shortened to at most limit - 1 levels; the text itself
    // when no line is over the limit. The line count never changes.
    static std::string capNesting(std::string_view utf8, int limit);
};

}  // namespace tolva
