#include "App/Editing/EditAssist.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "Platform/Regex.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

using Edit = EditAssist::Edit;

// A list-item start. Groups: 1 indentation, 2 marker (bullet, or number and delimiter),
// 3 number, 4 delimiter, 5 spacing after the marker, 6 task box with its following blanks.
// Numbers are ASCII digits only: other scripts' digits do not make a list item.
const Regex& listRE() {
    static const Regex pattern(
        u"^([ \\t]*)([-*+]|([0-9]{1,9})([.)]))([ \\t]+)(\\[[ xX]\\][ \\t]+)?");
    return pattern;
}

// A block-quote prefix of one or more levels.
const Regex& quoteRE() {
    static const Regex pattern(u"^(?:[ \\t]{0,3}>[ \\t]?)+");
    return pattern;
}

bool isBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

// The line that holds `position`, with its line break (LF, CR or CR LF). A position between
// CR and LF belongs to the line that the pair ends; a position at the very end of the text
// belongs to the last line, which is empty after a final line break.
TextRange lineRange(std::u16string_view text, std::size_t position) {
    if (position > 0 && position < text.size() && text[position] == u'\n' &&
        text[position - 1] == u'\r') {
        --position;
    }
    std::size_t start = position;
    while (start > 0 && !isBreak(text[start - 1])) --start;
    std::size_t end = position;
    while (end < text.size() && !isBreak(text[end])) ++end;
    if (end < text.size()) {
        end += (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1;
    }
    return {start, end - start};
}

// A line range without its trailing carriage returns and line feeds.
TextRange content(TextRange line, std::u16string_view text) {
    while (line.length > 0 && isBreak(text[line.end() - 1])) --line.length;
    return line;
}

std::u16string_view slice(std::u16string_view text, TextRange range) {
    return text.substr(range.location, range.length);
}

std::u16string_view groupText(std::u16string_view line, const Regex::Match& match,
                              std::size_t group) {
    const auto range = match.group(group);
    return range ? slice(line, *range) : std::u16string_view{};
}

// The marker of the item that follows a list item: a bullet stays as it is, a number grows
// by one and is written without leading zeros, followed by the same delimiter.
std::u16string nextMarker(std::u16string_view line, const Regex::Match& match) {
    const std::u16string_view number = groupText(line, match, 3);
    if (number.empty()) return std::u16string(groupText(line, match, 2));
    std::uint64_t value = 0;
    for (char16_t digit : number) value = value * 10 + static_cast<std::uint64_t>(digit - u'0');
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value + 1);
    std::u16string marker(digits, written.ptr);
    marker += groupText(line, match, 4);
    return marker;
}

Edit insertion(std::size_t caret, std::u16string inserted) {
    const std::size_t after = caret + inserted.size();
    return {{caret, 0}, std::move(inserted), {after, 0}};
}

// Ends an empty item or quote: the line is emptied, no new line is added.
Edit emptying(TextRange line) { return {line, u"", {line.location, 0}}; }

// One line of an indent or outdent: where it stands and how many code units were inserted
// (positive) or removed (negative) at its start.
struct LineChange {
    TextRange line;
    long change = 0;
};

// Where a position of the old text lands in the new one. Inserted indentation goes before
// every position of its line, so a caret stays on its character; a position inside removed
// indentation lands at the line's new start, so a selection keeps covering the same text.
std::size_t mapPosition(std::size_t position, const std::vector<LineChange>& lines) {
    long shift = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineChange& each = lines[i];
        const bool last = i + 1 == lines.size();
        if (position < each.line.end() || (last && position == each.line.end())) {
            const long offset = static_cast<long>(position - each.line.location);
            const long moved =
                each.change >= 0 ? offset + each.change : std::max(0L, offset + each.change);
            return static_cast<std::size_t>(static_cast<long>(each.line.location) + shift + moved);
        }
        shift += each.change;
    }
    return static_cast<std::size_t>(static_cast<long>(position) + shift);
}

}  // namespace

std::optional<EditAssist::Edit> EditAssist::newline(std::u16string_view text, TextRange selection) {
    if (selection.length != 0 || selection.location > text.size()) return std::nullopt;
    const std::size_t caret = selection.location;
    const TextRange lineArea = content(lineRange(text, caret), text);
    const std::u16string_view line = slice(text, lineArea);
    const std::size_t k = caret - lineArea.location;

    if (const auto list = listRE().firstMatch(line)) {
        const std::size_t prefix = list->range().length;
        if (k < prefix) return std::nullopt;
        if (unicode::trimBlanks(line.substr(prefix)).empty()) return emptying(lineArea);
        std::u16string continuation = u"\n";
        continuation += groupText(line, *list, 1);
        continuation += nextMarker(line, *list);
        continuation += u' ';
        if (list->group(6)) continuation += u"[ ] ";
        return insertion(caret, std::move(continuation));
    }
    if (const auto quote = quoteRE().firstMatch(line)) {
        const std::size_t length = quote->range().length;
        if (k < length) return std::nullopt;
        if (unicode::trimBlanks(line.substr(length)).empty()) return emptying(lineArea);
        std::u16string continuation = u"\n";
        continuation += line.substr(0, length);
        if (continuation.back() != u' ') continuation += u' ';
        return insertion(caret, std::move(continuation));
    }
    return std::nullopt;
}

std::optional<EditAssist::Edit> EditAssist::indent(std::u16string_view text, TextRange selection,
                                                   bool outdent) {
    if (selection.location > text.size()) return std::nullopt;
    selection.length = std::min(selection.length, text.size() - selection.location);
    const TextRange first = lineRange(text, selection.location);
    if (!listRE().firstMatch(slice(text, content(first, text)))) return std::nullopt;

    const std::size_t lastPosition =
        selection.length == 0 ? selection.location : selection.end() - 1;
    const TextRange block{first.location, lineRange(text, lastPosition).end() - first.location};

    std::vector<LineChange> lines;
    std::u16string replaced;
    long total = 0;
    for (std::size_t at = block.location; lines.empty() || at < block.end();) {
        const TextRange range = lineRange(text, at);
        std::u16string_view line = slice(text, range);
        long change = 0;
        if (listRE().firstMatch(line)) {
            if (!outdent) {
                replaced += u"    ";
                change = 4;
            } else if (!line.empty() && line.front() == u'\t') {
                change = -1;
            } else {
                std::size_t blanks = 0;
                while (blanks < 4 && blanks < line.size() && line[blanks] == u' ') ++blanks;
                change = -static_cast<long>(blanks);
            }
        }
        replaced += change < 0 ? line.substr(static_cast<std::size_t>(-change)) : line;
        lines.push_back({range, change});
        total += change;
        if (range.length == 0) break;  // the empty last line of the text
        at = range.end();
    }
    if (total == 0) return std::nullopt;

    const std::size_t start = mapPosition(selection.location, lines);
    const std::size_t end = selection.length == 0 ? start : mapPosition(selection.end(), lines);
    return Edit{block, std::move(replaced), {start, end - start}};
}

EditAssist::Edit EditAssist::toggleWrap(std::u16string_view text, TextRange selection,
                                        std::u16string_view marker) {
    selection.location = std::min(selection.location, text.size());
    selection.length = std::min(selection.length, text.size() - selection.location);
    const std::size_t d = marker.size();
    const std::u16string_view selected = slice(text, selection);

    if (selection.location >= d && text.size() - selection.end() >= d &&
        text.substr(selection.location - d, d) == marker &&
        text.substr(selection.end(), d) == marker) {
        const std::size_t location = selection.location - d;
        return {{location, selection.length + 2 * d},
                std::u16string(selected),
                {location, selection.length}};
    }
    if (selected.size() >= 2 * d && selected.starts_with(marker) && selected.ends_with(marker)) {
        const std::u16string_view inner = selected.substr(d, selected.size() - 2 * d);
        return {selection, std::u16string(inner), {selection.location, inner.size()}};
    }
    std::u16string wrapped(marker);
    wrapped += selected;
    wrapped += marker;
    return {selection, std::move(wrapped), {selection.location + d, selection.length}};
}

}  // namespace tolva
