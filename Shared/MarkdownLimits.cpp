#include "Shared/MarkdownLimits.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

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

// Counts the levels in a line's leading markers. Every second space is a level, a tab two,
// each ">" one, a bullet ("-", "*", "+") one when a blank or the line end follows it, and an
// ordered marker (1 to 9 digits, "." or ")", then a blank or the window's end) one. The first
// unit that is none of these ends the scan. Works on UTF-16 units or UTF-8 bytes alike: every
// unit it steps over is ASCII, so both count the same positions.
template <typename Unit>
Scan scan(std::basic_string_view<Unit> line, int limit) {
    const std::size_t n = std::min(line.size(), scanWindow);
    Scan result;
    int spaces = 0;
    auto raise = [&](int levels, std::size_t at) {
        result.depth += levels;
        if (!result.cut && result.depth > limit) result.cut = at;
    };

    std::size_t j = 0;
    while (j < n) {
        const char32_t unit = static_cast<char32_t>(line[j]);
        if (unit == ' ') {
            if (++spaces % 2 == 0) raise(1, j);
            ++j;
        } else if (unit == '\t') {
            spaces += 4;
            raise(2, j);
            ++j;
        } else if (unit == '>') {
            raise(1, j);
            ++j;
        } else if (unit == '-' || unit == '*' || unit == '+') {
            if (j + 1 < n && !isBlankUnit(static_cast<char32_t>(line[j + 1]))) break;
            raise(1, j);
            ++j;
        } else if (isDigitUnit(unit)) {
            std::size_t end = j;
            while (end < n && end - j < 10 && isDigitUnit(static_cast<char32_t>(line[end]))) ++end;
            if (end == n || end - j == 10) break;
            const char32_t delimiter = static_cast<char32_t>(line[end]);
            if (delimiter != '.' && delimiter != ')') break;
            const std::size_t after = end + 1;
            if (after < n && !isBlankUnit(static_cast<char32_t>(line[after]))) break;
            raise(1, j);
            j = after;
        } else {
            break;
        }
    }
    return result;
}

// Calls `visit` with each line of the text and the unit that ends it (0 for the last line)
// until it answers false. A line ends at a line feed, and at a carriage return that no line
// feed follows, as the parser ends lines: otherwise markers after a lone CR would reach the
// parser unguarded. A CR before an LF stays at the end of its line.
template <typename Unit, typename Visit>
void forEachLine(std::basic_string_view<Unit> text, Visit visit) {
    static constexpr Unit ends[] = {static_cast<Unit>('\n'), static_cast<Unit>('\r'), 0};
    std::size_t start = 0;
    std::size_t from = 0;
    while (true) {
        std::size_t end = text.find_first_of(ends, from);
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
    forEachLine(text, [&](std::basic_string_view<Unit> line, Unit) {
        found = scan(line, limit).cut.has_value();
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
    forEachLine(utf8, [&](std::string_view line, char end) {
        const std::optional<std::size_t> cut =
            scan(line, limit).cut ? scan(line, inner).cut : std::nullopt;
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
