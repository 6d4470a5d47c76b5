#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tolva {

// Front matter: a text that opens, after an optional byte-order mark, with the line "---"
// (nothing else on it) and has a later line that is "---" once blanks are trimmed from both
// ends. The page shows it verbatim and the editor styles it apart; neither parses it.
//
// The page and the editor read the lines with their own line ends: the page cuts the text at
// line feeds only (a carriage return before one belongs to the line end) and trims spaces,
// tabs and the other space separators; the editor ends lines where its text view does (also
// at a lone CR, NEL, U+2028 and U+2029) and trims all white space. Everything else is one
// rule for both.
struct FrontMatter {
    // Offsets in the text's own units (UTF-8 bytes for the page, UTF-16 units for the editor).
    struct Span {
        std::size_t contentStart;  // after the opening line's line end
        std::size_t contentEnd;    // where the closing line starts
        std::size_t end;           // after the closing line's line end, or the text's end
        friend bool operator==(const Span&, const Span&) = default;
    };

    // The front matter as the page reads it.
    static std::optional<Span> inPage(std::string_view utf8);
    // The front matter as the editor reads it; it covers the text from 0 to `end`, a leading
    // byte-order mark included.
    static std::optional<Span> inEditor(std::u16string_view text);
};

}  // namespace tolva
