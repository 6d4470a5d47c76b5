#include "App/Editing/MarkdownStyler.hpp"

#include <unicode/regex.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "Platform/Regex.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

enum class Rule { heading, quote, list, bold, italic, strike, code, link, html, math, table };

struct RuleEntry {
    Rule rule;
    // None for the rules found by a scanner of their own.
    std::optional<Regex> expression;
};

// The rules in the order they are applied: a later rule wins where two set the same key on
// the same character. "^" and "$" match at every line start and end.
const std::array<RuleEntry, 11>& rules() {
    static const std::array<RuleEntry, 11> table{{
        {Rule::heading, Regex(uR"(^(#{1,6})[ \t]+(.*)$)", UREGEX_MULTILINE)},
        {Rule::quote, Regex(uR"(^([ \t]*(?:>[ \t]?)+))", UREGEX_MULTILINE)},
        {Rule::list,
         Regex(uR"(^[ \t]*([-*+]|\d{1,9}[.)])[ \t]+(\[[ xX]\][ \t])?)", UREGEX_MULTILINE)},
        {Rule::bold, Regex(uR"((\*\*|__)(?=[^\s*_])([^*_\n]{1,500}?)(?<=\S)\1)", UREGEX_MULTILINE)},
        {Rule::italic,
         Regex(uR"((?<![*\w])([*_])(?=[^\s*_])([^*_\n]+?)(?<=\S)\1(?![*\w]))", UREGEX_MULTILINE)},
        {Rule::strike, Regex(uR"((~~)(?=[^\s~])([^~\n]{1,500}?)(?<=\S)~~)", UREGEX_MULTILINE)},
        {Rule::code, std::nullopt},
        {Rule::link, std::nullopt},
        {Rule::html, Regex(uR"(</?[A-Za-z][^<>\n]*>)", UREGEX_MULTILINE)},
        {Rule::math, Regex(uR"(\$\$?[^$\n]+\$\$?)", UREGEX_MULTILINE)},
        {Rule::table, Regex(uR"(^[ \t]*\|.*\|[ \t]*$)", UREGEX_MULTILINE)},
    }};
    return table;
}

bool isTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

bool isBlank(char16_t c) { return unicode::isBlank(c); }

// One line of the text: where it starts, where its contents end and where its terminator
// (LF, CR, CR LF, NEL, LINE or PARAGRAPH SEPARATOR) ends.
struct Line {
    std::size_t start;
    std::size_t contentsEnd;
    std::size_t end;
};

Line lineAt(std::u16string_view s, std::size_t start) {
    std::size_t t = start;
    while (t < s.size() && !isTerminator(s[t])) ++t;
    std::size_t end = t;
    if (t < s.size()) end = t + 1 + (s[t] == u'\r' && t + 1 < s.size() && s[t + 1] == u'\n');
    return Line{start, t, end};
}

// A line whose text, blanks trimmed, begins with three backticks or three tildes opens or
// closes a fence, whatever its fence character, length or indentation.
bool isFenceLine(std::u16string_view s, const Line& line) {
    std::size_t i = line.start;
    while (i < line.contentsEnd && isBlank(s[i])) ++i;
    if (line.contentsEnd - i < 3) return false;
    const char16_t c = s[i];
    return (c == u'`' || c == u'~') && s[i + 1] == c && s[i + 2] == c;
}

// Appends the line starts of the fence lines that start in [start, end).
void collectFences(std::u16string_view s, std::size_t start, std::size_t end,
                   std::vector<std::size_t>& out) {
    for (std::size_t at = start; at < end;) {
        const Line line = lineAt(s, at);
        if (isFenceLine(s, line)) out.push_back(line.start);
        at = line.end;
    }
}

// Whether every character of the match, blanks trimmed at both ends, is "|", "-", ":" or a
// space: the delimiter row of a table.
bool isDelimiterRow(std::u16string_view row) {
    std::size_t lo = 0;
    std::size_t hi = row.size();
    while (lo < hi && isBlank(row[lo])) ++lo;
    while (hi > lo && isBlank(row[hi - 1])) --hi;
    for (std::size_t i = lo; i < hi; ++i) {
        const char16_t c = row[i];
        if (c != u'|' && c != u'-' && c != u':' && c != u' ') return false;
    }
    return true;
}

std::optional<TextRange> groupRange(const icu::RegexMatcher& m, int32_t group) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = m.start(group, status);
    const int32_t end = m.end(group, status);
    if (U_FAILURE(status) || start < 0) return std::nullopt;
    return TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

struct Colours {
    Color fg, muted, accent, rule, math;
};

// Sets the attributes of one match of a rule; `group(g)` gives the range of group g, if it
// took part, of the rule's `groups` groups.
template <typename Group>
void styleMatch(AttributedText& text, Rule rule, TextRange whole, Group group, int32_t groups,
                const Colours& colours, const FontDescription& bold) {
    const std::u16string_view s = text.string();
    {
        // The opening delimiter (a group) and the closing one, as long, at the match's end.
        auto bothEnds = [&](int32_t g) {
            if (auto r = group(g)) {
                text.add(key::foreground, colours.muted, *r);
                text.add(key::foreground, colours.muted,
                         TextRange{whole.end() - r->length, r->length});
            }
        };
        switch (rule) {
            case Rule::heading:
                if (auto r = group(1)) text.add(key::foreground, colours.muted, *r);
                if (auto r = group(2)) text.add(key::font, bold, *r);
                break;
            case Rule::quote:
            case Rule::list:
                for (int32_t g = 1; g <= groups; ++g) {
                    if (auto r = group(g)) text.add(key::foreground, colours.muted, *r);
                }
                break;
            case Rule::bold:
                text.add(key::font, bold, whole);
                bothEnds(1);
                break;
            case Rule::italic:
                if (auto r = group(2)) text.add(key::obliqueness, 0.15, *r);
                bothEnds(1);
                break;
            case Rule::strike:
                if (auto r = group(2)) text.add(key::strikethroughStyle, 1, *r);
                bothEnds(1);
                break;
            case Rule::code:
                bothEnds(1);
                break;
            case Rule::link:
                text.add(key::foreground, colours.muted, whole);
                if (auto r = group(2)) text.add(key::foreground, colours.accent, *r);
                break;
            case Rule::html:
                text.add(key::foreground, colours.muted, whole);
                break;
            case Rule::math:
                text.add(key::foreground, colours.math, whole);
                break;
            case Rule::table:
                for (std::size_t i = whole.location; i < whole.end(); ++i) {
                    if (s[i] == u'|') text.add(key::foreground, colours.rule, TextRange{i, 1});
                }
                if (isDelimiterRow(s.substr(whole.location, whole.length))) {
                    text.add(key::foreground, colours.rule, whole);
                }
                break;
        }
    }
}

// Every match of one rule over the lines [lo, hi), with its attributes.
void applyRule(AttributedText& text, Rule rule, icu::RegexMatcher* m, std::size_t lo,
               std::size_t hi, const Colours& colours, const FontDescription& bold) {
    if (!m) {
        const std::u16string_view s = text.string();
        const std::vector<Regex::Match> found = rule == Rule::code
                                                    ? MarkdownStyler::codeSpans(s, lo, hi)
                                                    : MarkdownStyler::links(s, lo, hi);
        for (const Regex::Match& match : found) {
            const auto groups = static_cast<int32_t>(match.groups.size()) - 1;
            auto group = [&](int32_t g) { return match.group(static_cast<std::size_t>(g)); };
            styleMatch(text, rule, match.range(), group, groups, colours, bold);
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    m->region(static_cast<int64_t>(lo), static_cast<int64_t>(hi), status);
    // Lookarounds and anchors see the text around the lines, as over the whole text.
    m->useTransparentBounds(true);
    m->useAnchoringBounds(false);
    if (U_FAILURE(status)) return;
    const int32_t groups = m->groupCount();
    while (m->find()) {
        auto group = [&](int32_t g) { return groupRange(*m, g); };
        styleMatch(text, rule, *groupRange(*m, 0), group, groups, colours, bold);
    }
}

// The fence pass over the lines [lo, hi): fence lines muted, the lines between them in the
// plain text colour. Returns the in-fence flag after them.
bool fencePass(AttributedText& text, std::size_t lo, std::size_t hi, bool inFence,
               const Colours& colours, const FontDescription& regular) {
    const std::u16string_view s = text.string();
    for (std::size_t at = lo; at < hi;) {
        const Line line = lineAt(s, at);
        const TextRange whole{line.start, line.end - line.start};
        if (isFenceLine(s, line)) {
            text.add(key::foreground, colours.muted, whole);
            text.add(key::font, regular, whole);
            inFence = !inFence;
        } else if (inFence) {
            text.add(key::foreground, colours.fg, whole);
            text.add(key::font, regular, whole);
            text.remove(key::obliqueness, whole);
            text.remove(key::strikethroughStyle, whole);
        }
        at = line.end;
    }
    return inFence;
}

}  // namespace

TextAttributes MarkdownStyler::baseAttributes(const Palette& palette, const FontSettings& fonts) {
    TextAttributes base;
    base.font = fonts.font(true, std::max(fonts.size - 2, 12.0), 400);
    base.foreground = Color::fromHex(palette.fg);
    base.ligature = 0;
    ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = 1.3;
    base.paragraphStyle = paragraph;
    return base;
}

std::vector<Regex::Match> MarkdownStyler::codeSpans(std::u16string_view s, std::size_t lo,
                                                    std::size_t hi) {
    // A match opens at the first backtick of a run, or later in it when the run that closes
    // it is shorter: the opening run takes every backtick up to the next other character, as
    // any shorter one would be followed by a backtick instead of its contents. The contents
    // (at least one unit) reach the next backtick, where the closing run must be at least as
    // long as the opening one; the first backtick of a longer opening run that leaves it
    // short enough starts the match.
    std::vector<Regex::Match> found;
    hi = std::min(hi, s.size());
    for (std::size_t at = lo; at < hi;) {
        if (s[at] != u'`') {
            ++at;
            continue;
        }
        std::size_t open = at;
        std::size_t contents = at;
        while (contents < hi && s[contents] == u'`') ++contents;
        std::size_t close = contents;
        while (close < hi && s[close] != u'`' && s[close] != u'\n') ++close;
        if (close == contents || close >= hi || s[close] != u'`') {
            at = close;
            continue;
        }
        std::size_t closeEnd = close;
        while (closeEnd < hi && s[closeEnd] == u'`' && closeEnd - close < contents - open) {
            ++closeEnd;
        }
        open = contents - (closeEnd - close);
        found.push_back(
            Regex::Match{{TextRange{open, closeEnd - open}, TextRange{open, contents - open},
                          TextRange{contents, close - contents}}});
        at = closeEnd;
    }
    return found;
}

std::vector<Regex::Match> MarkdownStyler::links(std::u16string_view s, std::size_t lo,
                                                std::size_t hi) {
    // From a "[" the label runs to the first "]" or line feed, and the destination from the
    // "](" after it to the first ")" or line feed: each part has one place it can end, so a
    // match is decided by these two looks. Every "[" inside the same label finds the same
    // end, and every destination starting before an end found earlier finds that end, so
    // each is looked for once per stretch of the line.
    std::vector<Regex::Match> found;
    hi = std::min(hi, s.size());
    // The first unit at or after `from` that is `c` or a line feed (or `hi`), remembered
    // from the last look that started at or before `from`.
    struct NextOf {
        char16_t c;
        std::size_t from = 0;
        std::size_t at = 0;
        bool known = false;
    };
    auto next = [&](NextOf& n, std::size_t from) {
        if (!n.known || from < n.from || from > n.at) {
            std::size_t i = from;
            while (i < hi && s[i] != n.c && s[i] != u'\n') ++i;
            n.from = from;
            n.at = i;
            n.known = true;
        }
        return n.at;
    };
    NextOf labelEnd{u']'};
    NextOf destinationEnd{u')'};
    for (std::size_t at = lo; at < hi; ++at) {
        if (s[at] != u'[') continue;
        const std::size_t label = next(labelEnd, at + 1);
        if (label + 1 >= hi || s[label] != u']' || s[label + 1] != u'(') continue;
        const std::size_t destination = next(destinationEnd, label + 2);
        if (destination >= hi || s[destination] != u')') continue;
        const std::size_t start = at > lo && s[at - 1] == u'!' ? at - 1 : at;
        found.push_back(Regex::Match{{TextRange{start, destination + 1 - start}, TextRange{at, 1},
                                      TextRange{at + 1, label - at - 1},
                                      TextRange{label, destination + 1 - label}}});
        at = destination;
    }
    return found;
}

TextRange MarkdownStyler::apply(AttributedText& text, const Palette& palette,
                                const FontSettings& fonts) {
    const TextRange all{0, text.length()};
    styled_ = true;
    fences_.clear();
    coloured_ = text.length() <= limit;
    if (!coloured_) {
        text.setAttributes(baseAttributes(palette, fonts), all);
        return all;
    }
    collectFences(text.string(), 0, text.length(), fences_);
    styleLines(text, palette, fonts, 0, text.length(), false);
    return all;
}

TextRange MarkdownStyler::restyle(AttributedText& text, const Palette& palette,
                                  const FontSettings& fonts, TextRange edited,
                                  std::ptrdiff_t changeInLength) {
    const std::u16string_view s = text.string();
    const std::size_t n = s.size();
    edited = text.clamp(edited);
    const auto oldLength = static_cast<std::ptrdiff_t>(n) - changeInLength;
    if (!styled_ || oldLength < 0) return apply(text, palette, fonts);
    if (n > limit) {
        if (coloured_) return apply(text, palette, fonts);
        // Still over the limit: everything is in the base style, the new characters too.
        text.setAttributes(baseAttributes(palette, fonts), edited);
        return edited;
    }
    if (!coloured_) return apply(text, palette, fonts);

    // The lines that hold the change, from the line feed before it to the one after it.
    std::size_t start = 0;
    if (edited.location > 0) {
        const std::size_t feed = s.rfind(u'\n', edited.location - 1);
        start = feed == std::u16string_view::npos ? 0 : feed + 1;
    }
    std::size_t end = s.find(u'\n', edited.end());
    end = end == std::u16string_view::npos ? n : end + 1;
    // The same lines in the text before the change, which ended `changeInLength` earlier.
    const std::ptrdiff_t oldEnd = static_cast<std::ptrdiff_t>(end) - changeInLength;
    if (oldEnd < static_cast<std::ptrdiff_t>(start) || oldEnd > oldLength) {
        return apply(text, palette, fonts);
    }

    // Swap the old lines' fence lines for the new ones and move those after them.
    const auto first = std::lower_bound(fences_.begin(), fences_.end(), start);
    const auto last = std::lower_bound(first, fences_.end(), static_cast<std::size_t>(oldEnd));
    const std::size_t before = static_cast<std::size_t>(first - fences_.begin());
    const std::size_t removed = static_cast<std::size_t>(last - first);
    fences_.erase(first, last);
    for (auto it = fences_.begin() + static_cast<std::ptrdiff_t>(before); it != fences_.end();
         ++it) {
        *it = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*it) + changeInLength);
    }
    std::vector<std::size_t> found;
    collectFences(s, start, end, found);
    fences_.insert(fences_.begin() + static_cast<std::ptrdiff_t>(before), found.begin(),
                   found.end());

    // The in-fence flag after these lines is the one before them, flipped once per fence
    // line among them. Every later line flips it alike in the old and the new text, so the
    // flag after the change either equals the old one on every later line or on none: in
    // the second case the fence pass goes on to the end of the text.
    if ((removed + found.size()) % 2 != 0) end = n;
    styleLines(text, palette, fonts, start, end, before % 2 != 0);
    return TextRange{start, end - start};
}

// Styles whole lines [start, end) from the base attributes: every rule over their text, then
// the fence pass, entering the first line with `inFence`. The lines are taken a few thousand
// units at a time, left to right: each line is styled on its own, so this gives what one pass
// of each rule over all of them gives, while every change lands just after the part already
// styled, where the attribute runs are short, and not in the middle of the whole text's runs.
void MarkdownStyler::styleLines(AttributedText& text, const Palette& palette,
                                const FontSettings& fonts, std::size_t start, std::size_t end,
                                bool inFence) const {
    if (start >= end) return;
    text.setAttributes(baseAttributes(palette, fonts), TextRange{start, end - start});

    const std::u16string_view s = text.string();
    const icu::UnicodeString input = unicode::alias(s);
    Colours colours{Color::fromHex(palette.fg), Color::fromHex(palette.muted),
                    Color::fromHex(palette.accent), Color::fromHex(palette.rule),
                    Color::fromHex(palette.dark ? "#dbaa6a" : "#9a5b00")};
    const double size = std::max(fonts.size - 2, 12.0);
    const FontDescription& bold = fonts.font(true, size, 700);
    const FontDescription& regular = fonts.font(true, size, 400);
    std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
    for (const RuleEntry& entry : rules()) {
        matchers.push_back(entry.expression ? entry.expression->matcher(input) : nullptr);
    }

    constexpr std::size_t chunk = 4096;
    for (std::size_t lo = start; lo < end;) {
        std::size_t hi = end;
        if (end - lo > chunk) {
            const std::size_t feed = s.find(u'\n', lo + chunk);
            if (feed < end) hi = feed + 1;
        }
        for (std::size_t r = 0; r < rules().size(); ++r) {
            applyRule(text, rules()[r].rule, matchers[r].get(), lo, hi, colours, bold);
        }
        inFence = fencePass(text, lo, hi, inFence, colours, regular);
        lo = hi;
    }
}

}  // namespace tolva
