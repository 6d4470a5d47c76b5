#pragma once

#include <cstddef>
#include <string_view>

struct cmark_syntax_extension;

namespace tolva {

// Bounds what the parser's table extension is given, so that no text makes a table cost more
// than linear time or memory. The extension pads every row to the header's width, builds each
// row's cells in a list that it walks from the front for every cell it appends, and scans the
// whole paragraph above a delimiter row again for every such row; left alone, a wide header
// over many short rows, rows of thousands of pipes, or a long paragraph under repeated
// delimiter rows take gigabytes or minutes. Three bounds stand between the parser and the
// extension, each read where the parser itself has split the line from its containers:
//
// - a row whose cells are too many for its length is no row: a row of k cells and n bytes
//   passes while k * k <= 128 * max(n, 128) (up to 128 cells always; wider rows need longer
//   cells) and k < 65536. A refused row ends its table and is read as ordinary text; a refused
//   delimiter row, or a paragraph holding a refused line, makes no table;
// - the cells that the tables of one document fill in for short rows are at most
//   `maxFilledCells` together; the row that would fill more ends its table;
// - a paragraph is tried as a table's header once: after one failed delimiter row it stays a
//   paragraph, as newer releases of the parser do it.
//
// Within these bounds every table parses exactly as the extension parses it.
struct TableGuard {
    static constexpr std::size_t maxFilledCells = 0x80000;

    // The table extension with the bounds in front of it, to attach in its place. Made once.
    static cmark_syntax_extension* extension();

    // Holds the per-document counts while one parse runs on this thread.
    class Scope {
      public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // The cells filled in so far in this parse.
        std::size_t filledCells() const;
    };

    // The number of cells the extension reads in one line of a table (without its line end),
    // and whether a row of that many cells and bytes passes.
    static std::size_t cellCount(std::string_view line);
    static bool rowFits(std::size_t cells, std::size_t bytes);
    // Whether a line (without its line end) has the form of a delimiter row.
    static bool isDelimiterRow(std::string_view line);
};

}  // namespace tolva
