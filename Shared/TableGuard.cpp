#include "Shared/TableGuard.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
// The extension's callbacks are read from its record, which the parser's own extension
// header describes.
#include <cmark-gfm/syntax_extension.h>

#include <algorithm>
#include <cstdlib>

namespace tolva {

namespace {

// What the bounds have counted so far in the document being parsed on this thread.
struct State {
    std::size_t filled = 0;  // cells filled in for short rows, all tables together
    // The paragraph that failed as a header, told by its node and its first line (a node's
    // memory may be reused by a later paragraph, which starts on a later line).
    cmark_node* refused = nullptr;
    int refusedLine = 0;
};

thread_local State* current = nullptr;

bool isSpaceChar(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The line the extension reads: from the first non-blank byte to the line end, without it.
std::string_view rowText(cmark_parser* parser, const unsigned char* input, int len) {
    const int from = std::min(cmark_parser_get_first_nonspace(parser), len);
    std::string_view line(reinterpret_cast<const char*>(input) + from,
                          static_cast<std::size_t>(len - from));
    return line.substr(0, std::min(line.find_first_of("\r\n"), line.size()));
}

bool fits(std::string_view line) {
    return TableGuard::rowFits(TableGuard::cellCount(line), line.size());
}

// Whether every line of a paragraph's text fits: the extension reads the whole paragraph
// when it looks for a header above a delimiter row.
bool paragraphFits(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!fits(line)) return false;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return true;
}

int tableColumns(cmark_node* node) {
    return node ? cmark_gfm_extensions_get_table_columns(node) : 0;
}

// The extension answers a column count for its tables only.
bool isTable(cmark_node* node) { return tableColumns(node) > 0; }

// Whether the line's first byte after its spaces and tabs can start a delimiter row (a pipe, a
// colon, a dash, or a vertical tab or form feed before one). The extension opens nothing above
// any other line: it answers such a line with the paragraph itself without reading it, and so
// does the guard, which spares most lines of every paragraph the extension's scan.
bool mayBeDelimiterRow(cmark_parser* parser, const unsigned char* input, int len) {
    const int first = cmark_parser_get_first_nonspace(parser);
    if (first >= len) return false;
    const unsigned char c = input[first];
    return c == '|' || c == '-' || c == ':' || c == '\v' || c == '\f';
}

const cmark_syntax_extension& original() {
    // The parse registers the core extensions before it asks for this.
    static const cmark_syntax_extension* table = [] {
        const cmark_syntax_extension* found = cmark_find_syntax_extension("table");
        if (!found || !found->try_opening_block || !found->last_block_matches) std::abort();
        return found;
    }();
    return *table;
}

// Whether a row of a table may be read as one: it fits and it fills in no cell beyond the
// document's allowance.
bool rowAdmitted(std::string_view line) {
    const std::size_t cells = TableGuard::cellCount(line);
    if (!TableGuard::rowFits(cells, line.size())) return false;
    return !current || current->filled <= TableGuard::maxFilledCells;
}

int guardedMatches(cmark_syntax_extension* self, cmark_parser* parser, unsigned char* input,
                   int len, cmark_node* container) {
    if (isTable(container) && !rowAdmitted(rowText(parser, input, len))) return 0;
    return original().last_block_matches(self, parser, input, len, container);
}

cmark_node* guardedOpen(cmark_syntax_extension* self, int indented, cmark_parser* parser,
                        cmark_node* parent, unsigned char* input, int len) {
    const auto call = [&] {
        return original().try_opening_block(self, indented, parser, parent, input, len);
    };
    if (indented) return call();

    if (cmark_node_get_type(parent) == CMARK_NODE_PARAGRAPH) {
        if (!mayBeDelimiterRow(parser, input, len)) return parent;
        const std::string_view line = rowText(parser, input, len);
        if (!TableGuard::isDelimiterRow(line)) return call();
        const int startLine = cmark_node_get_start_line(parent);
        if (current && current->refused == parent && current->refusedLine == startLine) {
            return parent;
        }
        const char* content = cmark_node_get_string_content(parent);
        cmark_node* result = parent;
        if (fits(line) && paragraphFits(content ? content : "")) result = call();
        if (current && cmark_node_get_type(parent) == CMARK_NODE_PARAGRAPH) {
            current->refused = parent;
            current->refusedLine = startLine;
        }
        return result;
    }

    if (isTable(parent)) {
        const std::string_view line = rowText(parser, input, len);
        if (!rowAdmitted(line)) return nullptr;
        cmark_node* row = call();
        if (row && current) {
            const std::size_t columns = static_cast<std::size_t>(tableColumns(parent));
            current->filled += columns - std::min(columns, TableGuard::cellCount(line));
        }
        return row;
    }
    return call();
}

}  // namespace

TableGuard::Scope::Scope() {
    static thread_local State state;
    state = State{};
    current = &state;
}

TableGuard::Scope::~Scope() { current = nullptr; }

std::size_t TableGuard::Scope::filledCells() const { return current ? current->filled : 0; }

cmark_syntax_extension* TableGuard::extension() {
    // A copy of the extension's record with two callbacks in front: every node it makes
    // names this copy, so the parser asks it again for each later line of the table.
    static cmark_syntax_extension guarded = [] {
        cmark_syntax_extension copy = original();
        copy.try_opening_block = guardedOpen;
        copy.last_block_matches = guardedMatches;
        return copy;
    }();
    return &guarded;
}

std::size_t TableGuard::cellCount(std::string_view line) {
    // A cell runs to the next pipe that no backslash precedes; a pipe and the blanks after it
    // end a cell, and a pipe at the start of the line opens none.
    const std::size_t n = line.size();
    std::size_t p = 0;
    const auto skipPipe = [&] {
        ++p;
        while (p < n && isSpaceChar(line[p])) ++p;
    };
    if (n > 0 && line[0] == '|') skipPipe();
    std::size_t cells = 0;
    while (p < n) {
        std::size_t q = p;
        while (q < n && !(line[q] == '|' && (q == p || line[q - 1] != '\\'))) ++q;
        ++cells;
        if (q == n) break;
        p = q;
        skipPipe();
    }
    return cells;
}

bool TableGuard::rowFits(std::size_t cells, std::size_t bytes) {
    constexpr std::size_t perByte = 128;
    return cells < 65536 && cells * cells <= perByte * std::max(bytes, perByte);
}

bool TableGuard::isDelimiterRow(std::string_view line) {
    // An optional pipe, markers (blanks, an optional colon, dashes, an optional colon,
    // blanks) separated by pipes, an optional pipe, blanks.
    const std::size_t n = line.size();
    std::size_t p = 0;
    const auto blanks = [&] {
        while (p < n && isSpaceChar(line[p])) ++p;
    };
    if (p < n && line[p] == '|') ++p;
    while (true) {
        blanks();
        if (p < n && line[p] == ':') ++p;
        const std::size_t dashes = p;
        while (p < n && line[p] == '-') ++p;
        if (p == dashes) return false;
        if (p < n && line[p] == ':') ++p;
        blanks();
        if (p == n) return true;
        if (line[p] != '|') return false;
        ++p;
        const std::size_t afterPipe = p;
        blanks();
        if (p == n) return true;
        p = afterPipe;
    }
}

}  // namespace tolva
