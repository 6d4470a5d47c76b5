// The block half of the styling walk: headings, quotes and alerts, list items, code blocks,
// tables, thematic breaks, HTML blocks and front matter.

#include <cmath>
#include <string>

#include "App/Editing/Decoration.hpp"
#include "App/Editing/Walker.hpp"
#include "Platform/TextWidth.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/AlertKind.hpp"
#include "Shared/Highlighter.hpp"

namespace tolva {

namespace {

ParagraphStyle paragraphStyle(double lineHeightMultiple, double spacingBefore, double spacing,
                              double firstLineHeadIndent = 0, double headIndent = 0,
                              double tailIndent = 0) {
    ParagraphStyle style;
    style.lineHeightMultiple = lineHeightMultiple;
    style.paragraphSpacingBefore = spacingBefore;
    style.paragraphSpacing = spacing;
    style.firstLineHeadIndent = firstLineHeadIndent;
    style.headIndent = headIndent;
    style.tailIndent = tailIndent;
    return style;
}

// The code font's size at a base size.
double codeSize(double base) { return std::round(base * 0.86); }

}  // namespace

std::string_view Walker::alertColor(std::string_view kind) {
    if (kind == "tip") return "#3fa468";
    if (kind == "important") return "#9a6cf0";
    if (kind == "warning") return "#d19a2a";
    if (kind == "caution") return "#e0614f";
    return "#4c8bf5";
}

void Walker::frontMatter(TextRange range) {
    storage_.add(key::font, font(true, codeSize(base_) * 0.92, 400), range);
    storage_.add(key::foreground, c_.muted, range);
}

void Walker::visit(MarkdownNode node, int quote) {
    const std::optional<TextRange> r = range(node);
    if (!r) return;
    switch (node.kind()) {
        case MarkdownKind::heading:
            heading(node, *r);
            return;
        case MarkdownKind::blockQuote:
            blockQuote(node, *r, quote + 1);
            return;
        case MarkdownKind::item:
            listItem(node, *r, quote);
            return;
        case MarkdownKind::codeBlock:
            codeBlock(node, *r);
            return;
        case MarkdownKind::thematicBreak: {
            const TextRange line = withoutTerminator(lineRange(TextRange{r->location, 0}));
            marker(line);
            storage_.add(key::mdDeco, Decoration::rule().stored(), line);
            return;
        }
        case MarkdownKind::table:
            table(node, *r);
            return;
        case MarkdownKind::htmlBlock:
            storage_.add(key::font, font(true, codeSize(base_), 400), *r);
            storage_.add(key::foreground, c_.muted, *r);
            return;
        case MarkdownKind::paragraph:
            inlines(node);
            return;
        default:
            for (MarkdownNode child : node.children()) visit(child, quote);
            return;
    }
}

// ATX headings are recognised by a "#" at the start of the heading's first line (not of the
// heading), so a heading indented or inside a container keeps its hashes visible; any other
// heading of two or more lines is setext, its last line the underline.
void Walker::heading(MarkdownNode node, TextRange range) {
    const int level = std::clamp(node.headingLevel(), 1, 6);
    struct Look {
        double scale;
        double weight;
        double spacingBefore;
        bool muted;
    };
    static constexpr Look looks[] = {
        {1.9, 700, 10, false}, {1.42, 700, 10, false}, {1.18, 650, 6, false}, {1, 650, 6, true}};
    const Look& look = looks[std::min(level, 4) - 1];

    setParagraph(paragraphStyle(1.05, look.spacingBefore, 4), range);
    storage_.add(key::font, font(false, base_ * look.scale, look.weight), range);
    storage_.add(key::foreground, look.muted ? c_.muted : c_.fg, range);

    const std::vector<TextRange> all = lines(range);
    const TextRange first = withoutTerminator(all.front());
    const std::u16string_view line = slice(first);
    if (!line.empty() && line.front() == u'#') {
        std::size_t n = 0;
        while (n < line.size() && n < 6 && line[n] == u'#') ++n;
        while (n < line.size() && (line[n] == u' ' || line[n] == u'\t')) ++n;
        marker(TextRange{first.location, n});
        if (const std::optional<TextRange> closing = closingHashes(line)) {
            marker(TextRange{first.location + closing->location, closing->length});
        }
    } else if (all.size() >= 2) {
        const TextRange underline = all.back();
        const TextRange bare = withoutTerminator(underline);
        if (bare.overlap(range) > 0) {
            storage_.add(key::font, font(false, base_ * 0.75, 400), underline);
            marker(bare);
        }
    }
    inlines(node);
}

void Walker::blockQuote(MarkdownNode node, TextRange range, int depth) {
    // An alert names its kind in the first text of the quote's first paragraph.
    std::string colour = s_.p.bar;
    std::optional<TextRange> label;
    const MarkdownNode first = node.firstChild();
    if (first && first.kind() == MarkdownKind::paragraph && first.firstChild() &&
        first.firstChild().kind() == MarkdownKind::text) {
        const MarkdownNode text = first.firstChild();
        const std::optional<std::string_view> kind = AlertKind::of(text.literal());
        label = this->range(text);
        if (kind && label) {
            colour = alertColor(*kind);
            storage_.add(key::foreground, Color::fromHex(colour), *label);
            setWeight(650, *label);
        } else {
            label.reset();
        }
    }

    setParagraph(paragraphStyle(1.22, 0, 2, depth * 18.0, depth * 18.0), range);
    const TextRange all = lineRange(range);
    storage_.add(key::foreground, c_.muted, all);
    storage_.add(key::mdDeco, Decoration::quote(depth, colour).stored(), all);

    // The ">" prefix is searched from the start of each line, so a quote that does not start
    // its lines (inside a list item) keeps its ">" visible.
    for (const TextRange line : lines(range)) {
        const TextRange bare = withoutTerminator(line);
        if (const std::optional<TextRange> prefix = quotePrefix(slice(bare))) {
            marker(TextRange{bare.location + prefix->location, prefix->length});
        }
    }
    for (MarkdownNode child : node.children()) visit(child, depth);

    // The quote's colour and the children's styling came after the label's colour.
    if (label) storage_.add(key::foreground, Color::fromHex(colour), *label);
}

// List markers are never marked: bullets and task boxes turn invisible by colour and are drawn
// as decorations; ordered numbers stay visible, muted.
void Walker::listItem(MarkdownNode node, TextRange range, int quote) {
    const std::size_t a = range.location;
    const TextRange line = lineRange(TextRange{a, 0});
    const std::size_t lineEnd = withoutTerminator(line).end();
    std::optional<TextRange> firstChild;
    if (const MarkdownNode child = node.firstChild()) firstChild = this->range(child);
    const std::size_t childStart = firstChild ? firstChild->location : lineEnd;
    const std::size_t prefixEnd = std::max(std::min(lineEnd, childStart), a);
    const TextRange prefix{a, prefixEnd - a};

    const bool bullet =
        a < text_.size() && (text_[a] == u'-' || text_[a] == u'*' || text_[a] == u'+');
    const std::optional<bool> task = node.taskChecked();
    if (!task) {
        if (bullet) {
            storage_.add(key::foreground, Color::clear(), TextRange{a, 1});
            storage_.add(key::mdDeco, Decoration::bullet().stored(), TextRange{a, 1});
        } else {
            storage_.add(key::foreground, c_.muted, prefix);
        }
    } else {
        const std::size_t bracket = slice(prefix).find(u'[');
        if (bullet) {
            storage_.add(key::foreground, Color::clear(), TextRange{a, 1});
        } else if (bracket != std::u16string_view::npos) {
            storage_.add(key::foreground, c_.muted, TextRange{a, bracket});
        }
        if (bracket != std::u16string_view::npos) {
            const TextRange box{a + bracket, 3};
            storage_.add(key::foreground, Color::clear(), box);
            storage_.add(key::mdDeco, Decoration::box(*task).stored(), box);
            storage_.add(key::font, font(true, std::round(base_ * 0.8), 400), box);
        }
        if (*task && firstChild) storage_.add(key::foreground, c_.muted, *firstChild);
    }

    // Wrapped lines hang under the item's text: the indent is the width of everything before
    // it on the marker's line (blanks, quote prefixes and the marker).
    const double width = TextWidth::measure(
        std::u16string_view(text_).substr(line.location, prefixEnd - line.location),
        font(false, base_, 400));
    setParagraph(paragraphStyle(1.22, 0, 3, quote * 18.0, width + quote * 18.0), range);

    for (MarkdownNode child : node.children()) visit(child, quote);
}

void Walker::codeBlock(MarkdownNode node, TextRange range) {
    const TextRange all = lineRange(range);
    storage_.add(key::font, font(true, codeSize(base_), 400), all);
    storage_.add(key::foreground, c_.fg, all);
    storage_.add(key::paragraphStyle, paragraphStyle(1.3, 0, 0, 18, 18, -18), all);
    storage_.add(key::mdDeco, Decoration::code().stored(), all);
    storage_.add(key::ligature, 0, all);

    // A fenced block is one whose first line opens with a fence; a block inside a quote starts
    // its lines with ">" and so is taken as unfenced.
    const std::vector<TextRange> rows = lines(range);
    const TextRange opening = withoutTerminator(rows.front());
    const std::u16string_view fence = unicode::trimBlanks(slice(opening));
    TextRange content = all;
    if (fence.starts_with(u"```") || fence.starts_with(u"~~~")) {
        const FontDescription& fenceFont = font(true, codeSize(base_) * 0.85, 400);
        storage_.add(key::font, fenceFont, opening);
        marker(opening);
        std::size_t contentEnd = all.end();
        if (rows.size() >= 2) {
            const TextRange closing = withoutTerminator(rows.back());
            if (unicode::trimBlanks(slice(closing)).starts_with(fence.substr(0, 3))) {
                storage_.add(key::font, fenceFont, closing);
                marker(closing);
                contentEnd = rows.back().location;
            }
        }
        const std::size_t contentStart = std::min(rows.front().end(), contentEnd);
        content = TextRange{contentStart, contentEnd - contentStart};
    }

    const std::string_view language = node.fenceLanguage();
    if (language.empty() || content.length == 0) return;

    const bool dark = s_.p.dark;
    for (const Highlighter::Token& token :
         Highlighter::tokens(slice(content), unicode::fromUTF8(language))) {
        const TextRange at{content.location + token.range.location, token.range.length};
        storage_.add(key::foreground, Color::fromHex(tokenColor(token.cls, dark)), at);
        if (token.cls == TokenClass::comment) storage_.add(key::obliqueness, 0.15, at);
    }
}

void Walker::table(MarkdownNode node, TextRange range) {
    storage_.add(key::font, font(false, base_ * 0.94, 400), lineRange(range));
    for (MarkdownNode row : node.children()) {
        if (row.kind() != MarkdownKind::tableRow || !row.isHeaderRow()) continue;
        if (const std::optional<TextRange> head = this->range(row)) {
            if (storage_.clamp(*head).length > 0) setWeight(650, *head);
        }
        break;
    }

    // The delimiter row is muted whole; elsewhere every pipe takes the rule colour, escaped
    // ones included.
    for (const TextRange row : lines(range)) {
        const TextRange bare = withoutTerminator(row);
        const std::u16string_view line = slice(bare);
        if (line.find_first_not_of(u"|-: \t") == std::u16string_view::npos) {
            storage_.add(key::foreground, c_.muted, bare);
            continue;
        }
        for (std::size_t i = line.find(u'|'); i != std::u16string_view::npos;
             i = line.find(u'|', i + 1)) {
            storage_.add(key::foreground, c_.rule, TextRange{bare.location + i, 1});
        }
    }

    for (MarkdownNode row : node.children()) {
        for (MarkdownNode cell : row.children()) inlines(cell);
    }
}

}  // namespace tolva
