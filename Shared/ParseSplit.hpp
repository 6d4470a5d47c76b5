#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tolva {

// Where a long text can be cut into pieces that the parser reads apart, each on its own
// thread, and whose trees joined are the tree of the whole text.
//
// A cut goes before a line that follows an empty line and starts with an ASCII letter. After
// an empty line no paragraph, quote, table or HTML block of the kinds that a blank line ends
// is open, and a line with a letter at its margin continues no list item and no indented code
// and starts none of them: the blocks before the cut are closed by it, whatever follows. Two
// kinds of block run on over empty lines: fenced code and the HTML blocks that end only at
// their closing tag (comments, pre, script, style, textarea and the like). Cuts are not taken
// inside the ones that open at the margin, as far as line starts tell; the parse of each piece
// still tells whether its last block was left open, and then the pieces are read together.
//
// Link reference definitions count for the whole document: the parse of the pieces shares
// them (see MarkdownTree::parse).
struct ParseSplit {
    // Offsets of the cuts, ascending, each past the previous one and at or after an even share
    // of the text, at most `pieces - 1` of them.
    static std::vector<std::size_t> cuts(std::string_view text, std::size_t pieces);

    // The number of lines the parser counts in `text`, which ends with a line end: each LF,
    // CR LF and lone CR ends one.
    static int lineCount(std::string_view text);
};

}  // namespace tolva
