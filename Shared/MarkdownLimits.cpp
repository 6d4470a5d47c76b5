#include "Shared/MarkdownLimits.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

namespace {

// Only this many leading units of a line are looked at, so a huge line costs no more than a
// short one.
constexpr std::size_t scanWindow = 4096;

struct Scan {
    int depth = 0;
    // Where the depth first went above the limit: the unit that raised it.
    std::optional<std::size_t> cut;
};

bool isBlankUnit(char32_t unit) { return unit == ' ' || unit == '\t'; }
bool isDigitUnit(char32_t unit) { return unit >= '0' && unit <= '9'; }

// Blanks of a line's leading run count only where they can place a container: before a
// marker (they indent it into the items above), or as the marker's own padding, at most four
// columns after it. Blanks that no marker follows beyond that padding open nothing (the
// indentation of code, aligned text, ASCII art) and count no level.
constexpr std::size_t markerPadding = 4;

// Counts the levels in a line's leading markers. Every second space is a level, a tab two,
// each ">" one, a bullet ("-", "*", "+") one when a blank or the line end follows it, and an
// ordered marker (1 to 9 digits, "." or ")", then a blank or the window's end) one, blanks as
// said above. The first unit that is none of these ends the scan. Works on UTF-16 units or
// UTF-8 bytes alike: every unit it steps over is ASCII, so both count the same positions.
template <typename Unit>
Scan scan(std::basic_string_view<Unit> line, int limit) {
    const std::size_t n = std::min(line.size(), scanWindow);
    Scan result;
    int spaces = 0;
    // Levels of blanks that wait for a marker, and where they first went over the limit.
    int pending = 0;
    std::optional<std::size_t> pendingCut;
    bool afterMarker = false;
    std::size_t blankColumns = 0;  // columns of blanks since the last marker
    auto raise = [&](int levels, std::size_t at) {
        result.depth += levels;
        if (!result.cut && result.depth > limit) result.cut = at;
    };
    auto marker = [&](std::size_t at) {
        if (pending > 0) {
            if (!result.cut && pendingCut) result.cut = pendingCut;
            result.depth += pending;
            pending = 0;
            pendingCut.reset();
        }
        raise(1, at);
        afterMarker = true;
        blankColumns = 0;
    };
    auto blank = [&](int levels, std::size_t columns, std::size_t at) {
        const bool padding = afterMarker && blankColumns < markerPadding;
        blankColumns += columns;
        if (levels == 0) return;
        if (padding) {
            raise(levels, at);
            return;
        }
        pending += levels;
        if (!pendingCut && result.depth + pending > limit) pendingCut = at;
    };

    std::size_t j = 0;
    while (j < n) {
        const char32_t unit = static_cast<char32_t>(line[j]);
        if (unit == ' ') {
            blank(++spaces % 2 == 0 ? 1 : 0, 1, j);
            ++j;
        } else if (unit == '\t') {
            spaces += 4;
            blank(2, 4, j);
            ++j;
        } else if (unit == '>') {
            marker(j);
            ++j;
        } else if (unit == '-' || unit == '*' || unit == '+') {
            if (j + 1 < n && !isBlankUnit(static_cast<char32_t>(line[j + 1]))) break;
            marker(j);
            ++j;
        } else if (isDigitUnit(unit)) {
            std::size_t end = j;
            while (end < n && end - j < 10 && isDigitUnit(static_cast<char32_t>(line[end]))) ++end;
            if (end == n || end - j == 10) break;
            const char32_t delimiter = static_cast<char32_t>(line[end]);
            if (delimiter != '.' && delimiter != ')') break;
            const std::size_t after = end + 1;
            if (after < n && !isBlankUnit(static_cast<char32_t>(line[after]))) break;
            marker(j);
            j = after;
        } else {
            break;
        }
    }
    return result;
}

// Fenced code blocks, followed line by line, so that their lines are neither counted nor cut:
// code is never changed. A fence opens after a line's container markers ("> ", list markers)
// and at most three columns of blanks; the lines after it are code while they stay inside the
// same containers (each quote repeated, each item's content indented as far) and until a
// closing fence. A line that leaves the containers ends the block, as it does for the parser,
// and is scanned as any other.
template <typename Unit>
class Fences {
  public:
    // Whether the line is code of an open fenced block; follows the state on to the next line.
    bool isCode(std::basic_string_view<Unit> line) {
        line = line.substr(0, std::min(line.size(), scanWindow));
        if (open_) {
            if (const std::optional<std::size_t> content = inside(line)) {
                if (closes(line.substr(*content))) open_ = false;
                return true;
            }
            open_ = false;
        }
        opens(line);
        return false;
    }

  private:
    struct Container {
        bool quote;         // a ">"; otherwise a list item
        std::size_t width;  // a list item: the columns its content is indented by
    };

    static bool blankAt(std::basic_string_view<Unit> line, std::size_t p) {
        return p < line.size() && isBlankUnit(static_cast<char32_t>(line[p]));
    }
    static std::size_t columnsOf(Unit unit) { return unit == '\t' ? 4 : 1; }

    // The blanks from p: their end and their columns.
    static std::pair<std::size_t, std::size_t> blanks(std::basic_string_view<Unit> line,
                                                      std::size_t p) {
        std::size_t columns = 0;
        while (blankAt(line, p)) columns += columnsOf(line[p++]);
        return {p, columns};
    }

    // The length of a list marker at p (a bullet, or 1 to 9 digits and "." or ")") when a
    // blank or the line end follows it, else 0.
    static std::size_t listMarker(std::basic_string_view<Unit> line, std::size_t p) {
        const std::size_t n = line.size();
        std::size_t end = p;
        if (p < n && (line[p] == '-' || line[p] == '*' || line[p] == '+')) {
            end = p + 1;
        } else {
            while (end < n && end - p < 9 && isDigitUnit(static_cast<char32_t>(line[end]))) ++end;
            if (end == p || end >= n || (line[end] != '.' && line[end] != ')')) return 0;
            ++end;
        }
        return end == n || blankAt(line, end) ? end - p : 0;
    }

    // Reads the line's containers and, after them, an opening fence.
    void opens(std::basic_string_view<Unit> line) {
        containers_.clear();
        std::size_t p = 0;
        while (true) {
            const auto [start, indent] = blanks(line, p);
            if (indent >= 4) return;  // indented: code or content, no fence
            p = start;
            if (p < line.size() && line[p] == '>') {
                containers_.push_back({true, 0});
                p = blankAt(line, p + 1) ? p + 2 : p + 1;
                continue;
            }
            const std::size_t length = listMarker(line, p);
            if (length == 0) break;
            const auto [content, padding] = blanks(line, p + length);
            const bool indentedContent = padding > markerPadding || content == line.size();
            containers_.push_back({false, indent + length + (indentedContent ? 1 : padding)});
            p = indentedContent ? std::min(p + length + 1, line.size()) : content;
        }
        const std::size_t n = line.size();
        if (p >= n || (line[p] != '`' && line[p] != '~')) return;
        const Unit fence = line[p];
        std::size_t end = p;
        while (end < n && line[end] == fence) ++end;
        if (end - p < 3) return;
        // A backtick fence's info text holds no backtick (else the line is a code span).
        if (fence == '`') {
            for (std::size_t k = end; k < n; ++k) {
                if (line[k] == '`') return;
            }
        }
        open_ = true;
        fence_ = fence;
        length_ = end - p;
    }

    // Where the line's content starts when it is inside the fence's containers.
    std::optional<std::size_t> inside(std::basic_string_view<Unit> line) const {
        std::size_t p = 0;
        for (const Container& container : containers_) {
            const auto [start, columns] = blanks(line, p);
            if (container.quote) {
                if (columns >= 4 || line[start] != '>') return std::nullopt;
                p = blankAt(line, start + 1) ? start + 2 : start + 1;
                continue;
            }
            if (start == line.size()) return start;  // a blank line stays in its items
            std::size_t taken = 0;
            while (taken < container.width && blankAt(line, p)) taken += columnsOf(line[p++]);
            if (taken < container.width) return std::nullopt;
        }
        return p;
    }

    // Whether content closes the fence: up to three columns of blanks, at least as many fence
    // characters as opened it, then blanks only.
    bool closes(std::basic_string_view<Unit> content) const {
        const auto [start, indent] = blanks(content, 0);
        if (indent >= 4) return false;
        std::size_t end = start;
        while (end < content.size() && content[end] == fence_) ++end;
        return end - start >= length_ && blanks(content, end).first == content.size();
    }

    bool open_ = false;
    Unit fence_ = 0;
    std::size_t length_ = 0;
    std::vector<Container> containers_;
};

// Calls `visit` with each line of the text and the unit that ends it (0 for the last line)
// until it answers false. A line ends at a line feed, and at a carriage return that no line
// feed follows, as the parser ends lines: otherwise markers after a lone CR would reach the
// parser unguarded. A CR before an LF stays at the end of its line.
template <typename Unit, typename Visit>
void forEachLine(std::basic_string_view<Unit> text, Visit visit) {
    // Most texts hold no carriage return: their lines end at the next line feed, found by the
    // library's fast search.
    const bool carriageReturns = text.find(static_cast<Unit>('\r')) != text.npos;
    const auto lineEnd = [&](std::size_t from) {
        if (!carriageReturns) return text.find(static_cast<Unit>('\n'), from);
        while (from < text.size() && text[from] != '\n' && text[from] != '\r') ++from;
        return from < text.size() ? from : text.npos;
    };
    std::size_t start = 0;
    std::size_t from = 0;
    while (true) {
        std::size_t end = lineEnd(from);
        if (end != text.npos && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            from = end + 1;
            continue;
        }
        const auto line = text.substr(start, end == text.npos ? text.npos : end - start);
        if (!visit(line, end == text.npos ? Unit(0) : text[end]) || end == text.npos) return;
        start = from = end + 1;
    }
}

template <typename Unit>
bool exceeds(std::basic_string_view<Unit> text, int limit) {
    bool found = false;
    Fences<Unit> fences;
    forEachLine(text, [&](std::basic_string_view<Unit> line, Unit) {
        found = !fences.isCode(line) && scan(line, limit).cut.has_value();
        return !found;
    });
    return found;
}

// The leading markers and digits that a cut line loses after the cut, so that the content
// keeps no stray marker of the levels taken away.
constexpr std::string_view markerCharacters = " \t>-*+.)0123456789";

}  // namespace

bool MarkdownLimits::exceedsNesting(std::u16string_view text, int limit) {
    return exceeds(text, limit);
}

bool MarkdownLimits::exceedsNesting(std::string_view utf8, int limit) {
    return exceeds(utf8, limit);
}

std::string MarkdownLimits::capNesting(std::string_view utf8, int limit) {
    if (!exceeds(utf8, limit)) return std::string(utf8);

    // Cutting at a lower limit leaves room for the one space put in at the cut.
    const int inner = std::max(limit - 2, 1);
    std::string out;
    out.reserve(utf8.size() + 16);
    Fences<char> fences;
    forEachLine(utf8, [&](std::string_view line, char end) {
        const bool code = fences.isCode(line);
        const std::optional<std::size_t> cut =
            !code && scan(line, limit).cut ? scan(line, inner).cut : std::nullopt;
        if (!cut) {
            out.append(line);
            if (end) out.push_back(end);
            return true;
        }
        // Everything before a cut is ASCII, so the cut is a byte offset as well.
        out.append(line.substr(0, *cut));
        out.push_back(' ');
        std::string_view rest = line.substr(*cut);
        const std::size_t content = rest.find_first_not_of(markerCharacters);
        out.append(content == rest.npos ? std::string_view() : rest.substr(content));
        if (end) out.push_back(end);
        return true;
    });
    return out;
}

}  // namespace tolva
