// The inline half of the styling walk: emphasis, strong, strikethrough, code spans, links,
// images, inline HTML and TeX math, with the markers that concealment hides.

#include <algorithm>
#include <cmath>
#include <string>

#include "App/Editing/Walker.hpp"
#include "Platform/Regex.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/MarkdownWalk.hpp"

namespace tolva {

namespace {

// Display math between «$$» and «$$», or inline math: a dollar, a character that is neither a
// dollar nor white space, as few characters as possible that are neither dollars nor line
// feeds, and a dollar.
const Regex& mathRE() {
    static const Regex pattern(u"\\$\\$[^$]+\\$\\$|\\$[^$\\s][^$\\n]*?\\$");
    return pattern;
}

// The longest backtick run that a code span's markers take at each end.
constexpr std::size_t maxTicks = 16;

}  // namespace

// Pre-order: inline spans nest as deep as the text makes them (a long run of "*" or "![" nests
// thousands of levels), which the tree's walk takes without recursion.
void Walker::inlines(MarkdownNode node) {
    // A code span's closing run and a link's opening are searched no further than the
    // container's lines, so the styling of a block never depends on text outside it.
    const std::optional<TextRange> own = range(node);
    const TextRange lines = own ? lineRange(*own) : TextRange{};
    spanStart_ = lines.location;
    spanLimit_ = lines.end();
    measureLineShifts(node);
    for (MarkdownWalk walk(node); walk.next();) {
        const MarkdownNode child = walk.node();
        if (!walk.entering() || child == node) continue;
        const std::optional<TextRange> r = spanRange(child);
        if (!r || !styleInline(child, *r)) walk.skipChildren();
    }
}

bool Walker::styleInline(MarkdownNode node, TextRange r) {
    switch (node.kind()) {
        case MarkdownKind::text:
            math(r);
            return false;
        case MarkdownKind::emphasis:
            storage_.add(key::obliqueness, 0.18, r);
            delimiters(node, r);
            return true;
        case MarkdownKind::strong:
            if (storage_.clamp(r).length > 0) setWeight(700, r);
            delimiters(node, r);
            return true;
        case MarkdownKind::strikethrough:
            storage_.add(key::strikethroughStyle, 1, r);
            storage_.add(key::foreground, c_.muted, r);
            delimiters(node, r);
            return true;
        case MarkdownKind::code:
            codeSpan(r);
            return false;
        case MarkdownKind::link: {
            storage_.add(key::foreground, c_.accent, r);
            storage_.add(key::underlineStyle, 1, r);
            storage_.add(key::underlineColor, c_.accentLine, r);
            const std::string_view destination = node.destination();
            if (!destination.empty()) storage_.add(key::mdLink, std::string(destination), r);
            delimiters(node, r);
            return true;
        }
        case MarkdownKind::image:
        case MarkdownKind::inlineHTML:
            storage_.add(key::foreground, c_.muted, r);
            return false;
        default:
            return true;
    }
}

void Walker::math(TextRange range) {
    const TextRange r = storage_.clamp(range);
    const std::u16string_view part = slice(r);
    if (part.find(u'$') == std::u16string_view::npos) return;
    for (const Regex::Match& match : mathRE().allMatches(part)) {
        const TextRange m = match.range();
        storage_.add(key::foreground, c_.math, TextRange{r.location + m.location, m.length});
    }
}

// The code face is sized from the font already at the span's start, so a span inside a
// heading or a table follows that block's size.
void Walker::codeSpan(TextRange r) {
    const std::optional<FontDescription>& at = storage_.value(key::font, r.location);
    const double size = at ? at->size : base_;
    storage_.add(key::font, font(true, std::round(size * 0.86), 400), r);
    storage_.add(key::foreground, c_.codeFg, r);
    storage_.add(key::background, c_.codeBg, r);
    storage_.add(key::ligature, 0, r);

    // The closing run is taken to be as long as the opening one; a span too short for both
    // marks nothing.
    std::size_t ticks = 0;
    while (ticks < maxTicks && r.location + ticks < text_.size() &&
           text_[r.location + ticks] == u'`') {
        ++ticks;
    }
    if (ticks > 0 && r.length >= 2 * ticks) {
        marker(TextRange{r.location, ticks});
        marker(TextRange{r.end() - ticks, ticks});
    }
}

void Walker::delimiters(MarkdownNode node, TextRange range) {
    std::optional<TextRange> first;
    std::optional<TextRange> last;
    for (MarkdownNode child : node.children()) {
        if (const std::optional<TextRange> r = spanRange(child)) {
            if (!first) first = r;
            last = r;
        }
    }
    if (!first) return;
    const std::size_t a = range.location;
    const std::size_t e = range.end();
    marker(TextRange{a, first->location > a ? first->location - a : 0});
    marker(TextRange{last->end(), e > last->end() ? e - last->end() : 0});
}

// The parser gives a code span the range of its content only. The opening run is the
// backticks just before the content, less one escaped by a backslash; the closing run is the
// first later run of exactly as many backticks (a run of another length is content).
std::optional<TextRange> Walker::spanRange(MarkdownNode node) const {
    std::optional<TextRange> r = inlineRange(node);
    if (!r) return r;
    const MarkdownKind kind = node.kind();
    if (kind == MarkdownKind::link || kind == MarkdownKind::image) return linkRange(node, *r);
    if (kind == MarkdownKind::inlineHTML) return htmlRange(node, *r);
    if (kind != MarkdownKind::code) return r;
    const std::u16string_view text(text_);
    const std::size_t s = std::min(r->location, text.size());
    std::size_t open = s;
    while (open > 0 && text[open - 1] == u'`') --open;
    if (open < s && open > 0) {
        std::size_t slashes = 0;
        while (open - slashes > 0 && text[open - slashes - 1] == u'\\') ++slashes;
        if (slashes % 2 == 1) ++open;
    }
    const std::size_t ticks = s - open;
    if (ticks == 0) return r;

    const std::size_t limit = std::min(spanLimit_, text.size());
    std::size_t p = s;
    while (p < limit) {
        if (text[p] != u'`') {
            ++p;
            continue;
        }
        std::size_t q = p;
        while (q < limit && text[q] == u'`') ++q;
        if (q - p == ticks) return TextRange{open, q - open};
        p = q;
    }
    const std::size_t end = std::max(std::min(r->end() + ticks, limit), s);
    return TextRange{open, end - open};
}

// When a link's text runs over more than one line, the parser gives the link the column of
// its opening bracket but the line of its closing one. The opening is then found at that
// column on an earlier line of the same block (a few lines at most), where the bracket, or
// the "!" of an image, stands.
//
// An autolink's own columns are wrong in another way: the parser counts them from the start
// of the paragraph's inline text, leaving out the container's prefix and counting the earlier
// lines, while its one text child, the address, is placed right. An autolink is therefore
// placed by its address: the "<" just before it to the ">" just after it.
TextRange Walker::linkRange(MarkdownNode node, TextRange r) const {
    if (const std::optional<TextRange> address = autolinkAddress(node)) {
        return TextRange{address->location - 1, address->length + 2};
    }
    const char16_t opener = node.kind() == MarkdownKind::image ? u'!' : u'[';
    if (r.location >= text_.size() || text_[r.location] == opener) return r;
    // The parser's start is (the closing line, the opening column); the opening column is
    // counted as on the opening's own line.
    const SourcePosition start = node.sourceRange().start;
    const int closing = realPosition(start).line;
    for (int line = closing - 1; line >= 1 && line >= closing - 64; --line) {
        const std::size_t at = map_.offset(SourcePosition{line, start.column - deltaOf(line)});
        if (at < spanStart_) break;
        if (at < r.location && text_[at] == opener) return TextRange{at, r.end() - at};
    }
    return r;
}

// The parser counts the columns of inline nodes on a container's later lines as if each line
// began where the container's text begins on its first line. That holds where every line has
// the same prefix; it does not on a lazy line (without the ">" or the indent), on a quote line
// with another number of blanks after its ">", or on the lines after a task item's box. And
// after a hard break written as a backslash it does not count the new line at all: the next
// line's nodes are placed on the line before, past its end, and every later line one short.
// So each line begun by a break is measured: the node after the break stands at the line's
// first character after its blanks and ">"s, which tells the line's real number and shift.
void Walker::measureLineShifts(MarkdownNode node) {
    lineFixes_.clear();
    firstLine_ = node.sourceRange().start.line;
    lastLine_ = node.sourceRange().end.line;
    int lag = 0;
    for (MarkdownWalk walk(node); walk.next();) {
        const MarkdownNode n = walk.node();
        if (!walk.entering() || n == node) continue;
        const MarkdownKind kind = n.kind();
        if (kind == MarkdownKind::softBreak || kind == MarkdownKind::lineBreak) {
            if (const MarkdownNode next = n.next()) {
                if (const std::optional<LineFix> fix =
                        lineFix(next, lag, kind == MarkdownKind::lineBreak)) {
                    lineFixes_.push_back(*fix);
                    lag = fix->realLine - fix->line;
                }
            }
        } else if (kind == MarkdownKind::code || kind == MarkdownKind::inlineHTML) {
            // A code span or raw HTML over more than one line begins its last line; the node
            // after it starts where it really ends.
            if (const std::optional<LineFix> fix = fixAfterSpan(n, lag)) {
                lineFixes_.push_back(*fix);
            }
        }
    }
    std::sort(lineFixes_.begin(), lineFixes_.end(), [](const LineFix& a, const LineFix& b) {
        return std::pair(a.line, a.from) < std::pair(b.line, b.from);
    });
}

namespace {

// The UTF-8 length of a text.
std::size_t utf8Length(std::u16string_view text) {
    std::size_t bytes = 0;
    for (const char16_t c : text) {
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c < 0xE000) ? 2 : 3;
    }
    return bytes;
}

}  // namespace

// The fix told by the node that opens a line, or none when it cannot be told: the node is
// followed down through links and images to the first node whose own start the parser places
// right, and the text must show that node's opening character where it is expected. `lag` is
// how many lines the parser's line numbers run behind so far.
std::optional<Walker::LineFix> Walker::lineFix(MarkdownNode node, int lag, bool hardBreak) const {
    MarkdownNode n = node;
    while (n && (n.kind() == MarkdownKind::link || n.kind() == MarkdownKind::image)) {
        n = n.firstChild();
    }
    if (!n) return std::nullopt;
    const SourcePosition at = n.sourceRange().start;
    if (at.line < 1) return std::nullopt;
    const std::u16string_view text(text_);
    auto lineOf = [&](int line) {
        const std::size_t start = map_.offset(SourcePosition{line, 1});
        const std::size_t end = map_.offset(SourcePosition{line, 1 << 30});
        return text.substr(start, end - start);
    };
    int real = at.line + lag;
    // After a hard break, a column past the end of a line that ends in a backslash is the
    // line after it.
    if (hardBreak) {
        const std::u16string_view before = lineOf(real);
        if (!before.empty() && before.back() == u'\\' &&
            static_cast<std::size_t>(std::max(at.column - 1 - deltaOf(real), 0)) >
                utf8Length(before)) {
            ++real;
        }
    }
    if (real < firstLine_ || real > lastLine_) return std::nullopt;
    const std::u16string_view line = lineOf(real);
    std::size_t f = 0;
    while (f < line.size() && (line[f] == u' ' || line[f] == u'\t' || line[f] == u'>')) ++f;
    std::size_t p = f;
    auto opens = [&](char16_t c) { return p < line.size() && line[p] == c; };
    for (MarkdownNode m = node; m != n; m = m.firstChild()) {
        if (m.kind() == MarkdownKind::image) {
            if (!opens(u'!')) return std::nullopt;
            ++p;
            if (!opens(u'[')) return std::nullopt;
        } else if (!opens(u'[') && !opens(u'<')) {
            return std::nullopt;
        }
        ++p;
    }
    switch (n.kind()) {
        case MarkdownKind::text: {
            // Escapes, entities and typographic quotes and dashes change the first character.
            const std::string_view literal = n.literal();
            if (literal.empty() || p >= line.size()) return std::nullopt;
            const char16_t c = line[p];
            if (c < 0x80 && c != static_cast<unsigned char>(literal.front()) &&
                std::u16string_view(u"\\&\"'-.").find(c) == std::u16string_view::npos) {
                return std::nullopt;
            }
            break;
        }
        case MarkdownKind::emphasis:
        case MarkdownKind::strong:
            if (!opens(u'*') && !opens(u'_')) return std::nullopt;
            break;
        case MarkdownKind::strikethrough:
            if (!opens(u'~')) return std::nullopt;
            break;
        case MarkdownKind::inlineHTML:
            if (!opens(u'<')) return std::nullopt;
            break;
        case MarkdownKind::code:
            // The parser places a code span at its content, after the opening run.
            if (!opens(u'`')) return std::nullopt;
            while (opens(u'`')) ++p;
            break;
        default:
            return std::nullopt;
    }
    // Everything before p on the line is ASCII, so units count bytes.
    const int delta = at.column - 1 - static_cast<int>(p);
    return LineFix{at.line, at.column - static_cast<int>(p - f), real, delta};
}

std::optional<Walker::LineFix> Walker::fixAfterSpan(MarkdownNode node, int lag) const {
    const SourceRange source = node.sourceRange();
    const MarkdownNode next = node.next();
    if (source.start.line == source.end.line || !next) return std::nullopt;
    const SourcePosition at = next.sourceRange().start;
    const int real = source.end.line + lag;
    const std::optional<TextRange> span = spanRange(node);
    if (at.line != source.end.line || !span || real < firstLine_ || real > lastLine_) {
        return std::nullopt;
    }
    const std::size_t lineStart = map_.offset(SourcePosition{real, 1});
    const std::size_t lineEnd = map_.offset(SourcePosition{real, 1 << 30});
    if (span->end() < lineStart || span->end() > lineEnd) return std::nullopt;
    const int bytes = static_cast<int>(
        utf8Length(std::u16string_view(text_).substr(lineStart, span->end() - lineStart)));
    return LineFix{at.line, at.column, real, at.column - 1 - bytes};
}

SourcePosition Walker::realPosition(SourcePosition position) const {
    const auto after = std::upper_bound(lineFixes_.begin(), lineFixes_.end(),
                                        std::pair(position.line, position.column),
                                        [](const std::pair<int, int>& p, const LineFix& fix) {
                                            return p < std::pair(fix.line, fix.from);
                                        });
    if (after == lineFixes_.begin()) return position;
    const LineFix& fix = *(after - 1);
    if (fix.line != position.line) {
        // A later line without a fix of its own keeps the lag of the lines before it.
        const int line = position.line + fix.realLine - fix.line;
        return line <= lastLine_ ? SourcePosition{line, position.column} : position;
    }
    return SourcePosition{fix.realLine, std::max(position.column - fix.delta, 0)};
}

int Walker::deltaOf(int realLine) const {
    const auto it =
        std::lower_bound(lineFixes_.begin(), lineFixes_.end(), realLine,
                         [](const LineFix& fix, int line) { return fix.realLine < line; });
    return it != lineFixes_.end() && it->realLine == realLine ? it->delta : 0;
}

std::optional<TextRange> Walker::inlineRange(MarkdownNode node) const {
    SourceRange source = node.sourceRange();
    if (!lineFixes_.empty() && source.start.line >= 1 && source.end.line >= 1) {
        source.start = realPosition(source.start);
        source.end = realPosition(source.end);
    }
    return map_.range(source);
}

// Raw HTML over more than one line ends, by the parser's columns, where its last line would
// end one unit before the closing ">" if the line had no container prefix: short by that
// prefix and by one. The real end is the first place on that line, from there on, where the
// node's last line ends (matched on its last few units, which hold the closing ">").
TextRange Walker::htmlRange(MarkdownNode node, TextRange r) const {
    const SourceRange source = node.sourceRange();
    const std::string_view literal = node.literal();
    const std::size_t newline = literal.rfind('\n');
    if (source.start.line == source.end.line || newline == std::string_view::npos) return r;
    const std::u16string last = unicode::fromUTF8(literal.substr(newline + 1));
    const std::u16string_view tail =
        std::u16string_view(last).substr(last.size() - std::min<std::size_t>(last.size(), 16));
    if (tail.empty()) return r;
    const TextRange line = lineRange(TextRange{r.end(), 0});
    const std::size_t lineEnd = std::min(withoutTerminator(line).end(), spanLimit_);
    const std::u16string_view text(text_);
    for (std::size_t x = std::max(r.end(), line.location + tail.size()); x <= lineEnd; ++x) {
        if (text.substr(x - tail.size(), tail.size()) == tail) {
            return TextRange{r.location, x - r.location};
        }
    }
    return r;
}

// An autolink is a link on one line whose only child is a text on that line, two bytes shorter,
// standing between "<" and ">" (a link's text never follows a "<" directly).
std::optional<TextRange> Walker::autolinkAddress(MarkdownNode node) const {
    if (node.kind() != MarkdownKind::link) return std::nullopt;
    const MarkdownNode child = node.firstChild();
    if (!child || child.next() || child.kind() != MarkdownKind::text) return std::nullopt;
    const SourceRange own = node.sourceRange();
    const SourceRange inner = child.sourceRange();
    if (own.start.line != own.end.line || inner.start.line != own.start.line ||
        inner.end.line != own.start.line ||
        own.end.column - own.start.column != inner.end.column - inner.start.column + 2) {
        return std::nullopt;
    }
    const std::optional<TextRange> address = inlineRange(child);
    if (!address || address->location == 0 || address->end() >= text_.size() ||
        text_[address->location - 1] != u'<' || text_[address->end()] != u'>') {
        return std::nullopt;
    }
    return address;
}

}  // namespace tolva
