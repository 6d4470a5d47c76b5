#include "App/Editing/SourceMap.hpp"

#include <algorithm>
#include <cstring>

namespace tolva {

namespace {

// The UTF-8 bytes that the parser counts for the code point starting at `text[i]`, and the
// UTF-16 units it takes. An unpaired surrogate reaches the parser as U+FFFD (three bytes), and
// the parser itself reads a NUL as U+FFFD.
struct Step {
    std::size_t bytes;
    std::size_t units;
};

Step stepAt(std::u16string_view text, std::size_t i) {
    const char16_t c = text[i];
    if (c == 0) return {3, 1};
    if (c < 0x80) return {1, 1};
    if (c < 0x800) return {2, 1};
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        return {4, 2};
    }
    return {3, 1};
}

// Whether the four units from `units` on are all ASCII, none of them a NUL, a line feed or a
// carriage return: tested as one 64-bit word, no unit at 0x80 or above and none below 0x0E.
bool fourOrdinary(const char16_t* units) {
    std::uint64_t quad = 0;
    std::memcpy(&quad, units, sizeof quad);
    if ((quad & 0xFF80FF80FF80FF80u) != 0) return false;
    // With every unit below 0x80, a unit below 0x0E is the only way to borrow into its top bit.
    return ((quad - 0x000E000E000E000Eu) & ~quad & 0x8000800080008000u) == 0;
}

}  // namespace

SourceMap::SourceMap(std::u16string_view source, std::size_t breakAt)
    : length(source.size()), text(std::make_shared<const std::u16string>(source)) {
    const std::u16string_view all(*text);
    const char16_t* const units = all.data();
    const std::size_t size = all.size();
    auto table = std::make_shared<std::vector<std::uint32_t>>();

    // One pass over the text finds each line's end and whether it is all ASCII; a line with
    // other characters gets its byte table right away.
    std::size_t start = 0;
    while (true) {
        // A line given one more line end at `breakAt` stops there without a terminator.
        const bool addedEnd = breakAt > start && breakAt <= size;
        const std::size_t limit = addedEnd ? breakAt : size;
        std::size_t end = start;
        bool lineIsASCII = true;
        while (end < limit) {
            if (end + 4 <= limit && fourOrdinary(units + end)) {
                end += 4;
                continue;
            }
            const char16_t c = units[end];
            if (c > u'\r' && c < 0x80) {
                ++end;
            } else if (c == u'\n' || c == u'\r') {
                break;
            } else {
                if (c >= 0x80 || c == 0) lineIsASCII = false;
                ++end;
            }
        }

        const std::u16string_view line = all.substr(start, end - start);
        starts.push_back(start);
        lengths.push_back(line.size());
        lines.push_back(line);
        ascii.push_back(lineIsASCII);
        byteStarts.push_back(lineIsASCII ? asciiLine : table->size());
        if (!lineIsASCII) {
            std::size_t bytes = 0;
            for (std::size_t u = 0; u < line.size();) {
                const Step step = stepAt(line, u);
                table->push_back(static_cast<std::uint32_t>(bytes));
                bytes += step.bytes;
                if (step.units == 2) table->push_back(static_cast<std::uint32_t>(bytes));
                u += step.units;
            }
            table->push_back(static_cast<std::uint32_t>(bytes));
        }

        if (end < limit) {
            // A line feed, a carriage return, or both as one terminator.
            start =
                end + (units[end] == u'\r' && end + 1 < size && units[end + 1] == u'\n' ? 2 : 1);
        } else if (addedEnd) {
            start = end;
        } else {
            break;
        }
    }
    bytesBefore = std::move(table);
}

std::size_t SourceMap::unitsWithin(std::size_t i, std::size_t column) const {
    // The last character boundary whose bytes before it fit in `column`; a column inside a
    // character's bytes stops before that character. The unit after a high surrogate shares
    // the next boundary's count, so the search never lands between the pair.
    const auto first = bytesBefore->begin() + static_cast<std::ptrdiff_t>(byteStarts[i]);
    const auto last = first + static_cast<std::ptrdiff_t>(lengths[i] + 1);
    const auto fits =
        std::upper_bound(first, last, column, [](std::size_t c, std::uint32_t b) { return c < b; });
    return std::min(static_cast<std::size_t>(fits - first) - 1, lengths[i]);
}

}  // namespace tolva
