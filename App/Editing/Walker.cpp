#include "App/Editing/Walker.hpp"

#include <algorithm>

namespace tolva {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// What the regular-expression engine takes for a line end when it matches "$": LF, VT, FF,
// CR, NEL and the two Unicode separators.
bool isPatternLineEnd(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

Walker::Walker(AttributedText& storage, const SourceMap& map, const LiveStyle& style)
    : storage_(storage),
      text_(storage.string()),
      map_(map),
      s_(style),
      base_(style.fonts.size),
      spanLimit_(storage.length()) {
    const Palette& p = style.p;
    c_.fg = Color::fromHex(p.fg);
    c_.muted = Color::fromHex(p.muted);
    c_.rule = Color::fromHex(p.rule);
    c_.bar = Color::fromHex(p.bar);
    c_.codeBg = Color::fromHex(p.codeBg);
    c_.codeFg = Color::fromHex(p.codeFg);
    c_.accent = Color::fromHex(p.accent);
    c_.accentLine = c_.accent.withAlpha(0.45);
    c_.math = Color::fromHex(p.dark ? "#dbaa6a" : "#9a5b00");
}

std::optional<TextRange> Walker::range(MarkdownNode node) const {
    return map_.range(node.sourceRange());
}

std::vector<TextRange> Walker::lines(TextRange range) const {
    const TextRange all = lineRange(range);
    std::vector<TextRange> out;
    if (all.length == 0) {
        out.push_back(all);
        return out;
    }
    std::size_t p = all.location;
    while (p < all.end()) {
        const std::size_t end = std::min(lineRange(TextRange{p, 0}).end(), all.end());
        out.push_back(TextRange{p, end - p});
        p = end;
    }
    return out;
}

void Walker::setParagraph(const ParagraphStyle& style, TextRange range) {
    storage_.add(key::paragraphStyle, style, lineRange(range));
}

void Walker::setWeight(double weight, TextRange range) {
    const TextRange r = storage_.clamp(range);
    if (r.length == 0) return;
    for (const auto& run : storage_.runs(key::font, r)) {
        const FontDescription& current = run.value ? *run.value : font(false, base_, 400);
        storage_.add(key::font, font(current.monospaced, current.size, weight), run.range);
    }
}

void Walker::marker(TextRange range) {
    const TextRange r = withoutTerminator(storage_.clamp(range));
    if (r.length == 0) return;
    auto mark = [this](TextRange piece) {
        storage_.add(key::mdMarker, true, piece);
        storage_.add(key::foreground, c_.muted, piece);
        storage_.add(key::underlineStyle, 0, piece);
        storage_.add(key::strikethroughStyle, 0, piece);
    };
    if (slice(r).find_first_of(u"\r\n") == std::u16string_view::npos) {
        mark(r);
        return;
    }
    // One run per line, each without its terminator.
    std::size_t p = r.location;
    while (p < r.end()) {
        const std::size_t end = std::min(lineRange(TextRange{p, 0}).end(), r.end());
        const TextRange piece = withoutTerminator(TextRange{p, end - p});
        if (piece.length > 0) mark(piece);
        p = std::max(end, p + 1);
    }
}

TextRange Walker::withoutTerminator(TextRange range) const {
    std::size_t end = range.end();
    while (end > range.location && (text_[end - 1] == u'\r' || text_[end - 1] == u'\n')) --end;
    return TextRange{range.location, end - range.location};
}

std::u16string_view Walker::slice(TextRange range) const {
    const TextRange r = storage_.clamp(range);
    return std::u16string_view(text_).substr(r.location, r.length);
}

// The pattern's match is forced once its end is known: the blanks before that end, the run of
// "#" before them (at least one) and the run of blanks before that (at least one), taken from
// the start of that run, since every later start inside it gives the same match and the engine
// reports the leftmost. "$" holds at the end of the line, and before one final line end (or a
// final CR LF), so there are at most three possible ends; the leftmost start wins.
std::optional<TextRange> Walker::closingHashes(std::u16string_view line) {
    const std::size_t n = line.size();
    std::size_t ends[3];
    std::size_t count = 0;
    ends[count++] = n;
    if (n >= 1 && isPatternLineEnd(line[n - 1]) &&
        !(line[n - 1] == u'\n' && n >= 2 && line[n - 2] == u'\r')) {
        ends[count++] = n - 1;
    }
    if (n >= 2 && line[n - 2] == u'\r' && line[n - 1] == u'\n') ends[count++] = n - 2;

    std::optional<TextRange> best;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t end = ends[k];
        std::size_t hashesEnd = end;
        while (hashesEnd > 0 && isBlank(line[hashesEnd - 1])) --hashesEnd;
        std::size_t hashesStart = hashesEnd;
        while (hashesStart > 0 && line[hashesStart - 1] == u'#') --hashesStart;
        if (hashesStart == hashesEnd) continue;
        std::size_t start = hashesStart;
        while (start > 0 && isBlank(line[start - 1])) --start;
        if (start == hashesStart) continue;
        if (!best || start < best->location) best = TextRange{start, end - start};
    }
    return best;
}

// Each repetition is up to three blanks, a ">" and one optional blank, which the engine takes
// whenever it is there; the repetitions stop at the first place where no ">" follows within
// three blanks.
std::optional<TextRange> Walker::quotePrefix(std::u16string_view line) {
    std::size_t p = 0;
    bool found = false;
    while (true) {
        std::size_t q = p;
        while (q < line.size() && q - p < 4 && isBlank(line[q])) ++q;
        if (q - p > 3 || q >= line.size() || line[q] != u'>') break;
        p = q + 1;
        if (p < line.size() && isBlank(line[p])) ++p;
        found = true;
    }
    if (!found) return std::nullopt;
    return TextRange{0, p};
}

}  // namespace tolva
