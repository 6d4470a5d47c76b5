#include "App/Editing/LiveStyler.hpp"

#include <algorithm>

#include "Platform/Unicode.hpp"
#include "Shared/FrontMatter.hpp"
#include "Shared/MarkdownLimits.hpp"
#include "Shared/MarkdownWalk.hpp"

namespace tolva {

namespace {

using Block = LiveStyler::Block;

// Writes a node's signature kind into `out`: its kind name, with a detail for the kinds whose
// change would otherwise go unseen where no range moves.
void writeKind(MarkdownNode node, std::string& out) {
    const MarkdownKind kind = node.kind();
    out.assign(LiveStyler::kindName(kind));
    switch (kind) {
        case MarkdownKind::link:
            out += '|';
            out += node.destination();
            break;
        case MarkdownKind::heading:
            out += '|';
            out += std::to_string(node.headingLevel());
            break;
        case MarkdownKind::item: {
            const std::optional<bool> task = node.taskChecked();
            out += !task ? "|none" : *task ? "|checked" : "|unchecked";
            break;
        }
        case MarkdownKind::codeBlock:
            out += '|';
            out += node.fenceInfo();
            break;
        default:
            break;
    }
}

// Appends the entries of a top-level block's subtree to `nodes`, in pre-order, and gives the
// range that covers every range in it; inline nesting of any depth takes no stack.
std::optional<TextRange> collect(MarkdownNode top, const SourceMap& map,
                                 std::vector<Block>& nodes) {
    bool covered = false;
    std::size_t lo = 0;
    std::size_t hi = 0;
    for (MarkdownWalk walk(top); walk.next();) {
        if (!walk.entering()) continue;
        const MarkdownNode node = walk.node();
        if (const std::optional<TextRange> own = map.range(node.sourceRange())) {
            // Built in place: the kind text is written once, never moved.
            Block& entry = nodes.emplace_back();
            writeKind(node, entry.kind);
            entry.range = *own;
            lo = covered ? std::min(lo, own->location) : own->location;
            hi = covered ? std::max(hi, own->end()) : own->end();
            covered = true;
        }
    }
    if (!covered) return std::nullopt;
    return TextRange{lo, hi - lo};
}

// The number of line ends the parser sees in a text: LF, lone CR, and CR LF once.
std::size_t lineEnds(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ++count;
        } else if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) {
            ++count;
        }
    }
    return count;
}

// The parser's input: the text in UTF-8, with the front matter, if any, replaced by as many
// line feeds as it has line ends (one more when it closes at a separator).
std::string parserInput(std::u16string_view text, const std::optional<TextRange>& frontMatter,
                        bool separatorEnd) {
    if (!frontMatter) return unicode::toUTF8(text);
    std::string input(lineEnds(text.substr(0, frontMatter->end())) + (separatorEnd ? 1 : 0), '\n');
    input += unicode::toUTF8(text.substr(frontMatter->end()));
    return input;
}

// The plain result: an empty document and signature, the map of the empty text.
LiveStyler::Parsed plainResult() {
    return LiveStyler::Parsed{MarkdownTree::parse(""), SourceMap(), {}, std::nullopt, {}, true};
}

// Whether the nesting guard could find a line nested deeper than `limit`. The guard counts at
// most two levels for each leading unit of a line that can belong to a container marker
// (blanks, ">", bullets, digits, "." and ")"), and the map's lines end wherever the guard's
// do (a carriage return before a line feed only ends the guard's leading run as well), so a
// text whose lines all lead with at most limit / 2 such units needs no scan. A line that the
// map ends without a terminator runs on in the guard's view and is left to the scan.
bool mayExceedNesting(const SourceMap& map, std::u16string_view text, int limit) {
    const std::size_t most = static_cast<std::size_t>(limit / 2);
    for (std::size_t i = 0; i < map.starts.size(); ++i) {
        const std::size_t start = map.starts[i];
        const std::size_t end = start + map.lengths[i];
        std::size_t p = start;
        while (p < end) {
            const char16_t c = text[p];
            const bool marker = c == u' ' || c == u'\t' || c == u'>' || c == u'-' || c == u'*' ||
                                c == u'+' || c == u'.' || c == u')' || (c >= u'0' && c <= u'9');
            if (!marker) break;
            ++p;
        }
        if (p - start > most) return true;
        if (p == end && i + 1 < map.starts.size() && map.starts[i + 1] == end) return true;
    }
    return false;
}

using Index = long long;

Index endOf(const Block& b) { return static_cast<Index>(b.range.end()); }
Index startOf(const Block& b) { return static_cast<Index>(b.range.location); }

// Whether the entries of `a` that pass `keepA`, moved by `shiftA`, equal the entries of `b`
// that pass `keepB`, in order.
template <class KeepA, class KeepB>
bool sameEntries(const std::vector<Block>& a, KeepA keepA, Index shiftA,
                 const std::vector<Block>& b, KeepB keepB) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (true) {
        while (i < a.size() && !keepA(a[i])) ++i;
        while (j < b.size() && !keepB(b[j])) ++j;
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (startOf(a[i]) + shiftA != startOf(b[j]) || a[i].range.length != b[j].range.length ||
            a[i].kind != b[j].kind) {
            return false;
        }
        ++i;
        ++j;
    }
}

}  // namespace

std::string_view LiveStyler::kindName(MarkdownKind kind) {
    switch (kind) {
        case MarkdownKind::document:
            return "Document";
        case MarkdownKind::blockQuote:
            return "BlockQuote";
        case MarkdownKind::list:
            return "List";
        case MarkdownKind::item:
            return "ListItem";
        case MarkdownKind::codeBlock:
            return "CodeBlock";
        case MarkdownKind::htmlBlock:
            return "HTMLBlock";
        case MarkdownKind::paragraph:
            return "Paragraph";
        case MarkdownKind::heading:
            return "Heading";
        case MarkdownKind::thematicBreak:
            return "ThematicBreak";
        case MarkdownKind::table:
            return "Table";
        case MarkdownKind::tableRow:
            return "TableRow";
        case MarkdownKind::tableCell:
            return "TableCell";
        case MarkdownKind::text:
            return "Text";
        case MarkdownKind::softBreak:
            return "SoftBreak";
        case MarkdownKind::lineBreak:
            return "LineBreak";
        case MarkdownKind::code:
            return "InlineCode";
        case MarkdownKind::inlineHTML:
            return "InlineHTML";
        case MarkdownKind::emphasis:
            return "Emphasis";
        case MarkdownKind::strong:
            return "Strong";
        case MarkdownKind::strikethrough:
            return "Strikethrough";
        case MarkdownKind::link:
            return "Link";
        case MarkdownKind::image:
            return "Image";
        case MarkdownKind::other:
            return "Other";
    }
    return "Other";
}

LiveStyler::Parsed LiveStyler::parse(std::u16string_view text) {
    if (text.size() > plainLimit) return plainResult();
    const std::optional<TextRange> frontMatter = frontMatterRange(text);

    // With front matter the parser sees blank lines in its place, so every later line keeps
    // its number. Its closing line may end at a separator that only the platform takes as a
    // line end (NEL, U+2028, U+2029); the parser is then given one more line end there, and
    // the map ends a line there too, so what follows still starts a line of its own.
    std::size_t breakAt = 0;
    bool separatorEnd = false;
    if (frontMatter) {
        const char16_t last = text[frontMatter->end() - 1];
        separatorEnd = last == 0x0085 || last == 0x2028 || last == 0x2029;
        if (separatorEnd) breakAt = frontMatter->end();
    }
    SourceMap map(text, breakAt);
    if (mayExceedNesting(map, text, MarkdownLimits::nestingLimit) &&
        MarkdownLimits::exceedsNesting(text, MarkdownLimits::nestingLimit)) {
        return plainResult();
    }

    // The parser keeps no reference to its input, so the UTF-8 form is dropped at once.
    Parsed parsed{MarkdownTree::parse(parserInput(text, frontMatter, separatorEnd)),
                  std::move(map),
                  {},
                  frontMatter,
                  {},
                  false};
    // A guess at the number of nodes that spares most of the array's growth: text dense with
    // markup has about one node per five units.
    parsed.signature.nodes.reserve(text.size() / 5 + 16);
    if (frontMatter) {
        parsed.signature.blocks.push_back(Block{"FrontMatter", *frontMatter});
        parsed.signature.nodes.push_back(Block{"FrontMatter", *frontMatter});
    }
    for (MarkdownNode child : parsed.document.document().children()) {
        if (const std::optional<TextRange> cover =
                collect(child, parsed.map, parsed.signature.nodes)) {
            parsed.signature.blocks.push_back(Block{std::string(kindName(child.kind())), *cover});
            parsed.topLevel.push_back(TopLevelBlock{child, *cover});
        }
    }
    return parsed;
}

std::optional<TextRange> LiveStyler::frontMatterRange(std::u16string_view text) {
    const std::optional<FrontMatter::Span> span = FrontMatter::inEditor(text);
    if (!span) return std::nullopt;
    return TextRange{0, span->end};
}

std::optional<TextRange> LiveStyler::dirtyRegion(const Signature& old, const Signature& now,
                                                 TextRange edit, std::size_t newLength,
                                                 std::size_t textLength) {
    const Index L = static_cast<Index>(edit.location);
    const Index E = static_cast<Index>(edit.length);
    const Index N = static_cast<Index>(newLength);
    const Index T = static_cast<Index>(textLength);
    const Index delta = N - E;
    const Index oldEnd = L + E;
    const Index newEnd = L + N;

    auto inPrefix = [L](const Block& b) { return endOf(b) < L; };
    auto inOldSuffix = [oldEnd](const Block& b) { return startOf(b) > oldEnd; };
    auto inNewSuffix = [newEnd](const Block& b) { return startOf(b) > newEnd; };

    // The shape before and after the edited blocks must be the same.
    if (!sameEntries(old.nodes, inPrefix, 0, now.nodes, inPrefix) ||
        !sameEntries(old.nodes, inOldSuffix, delta, now.nodes, inNewSuffix) ||
        !sameEntries(old.blocks, inPrefix, 0, now.blocks, inPrefix) ||
        !sameEntries(old.blocks, inOldSuffix, delta, now.blocks, inNewSuffix)) {
        return std::nullopt;
    }

    Index lo = 0;
    for (const Block& b : now.blocks) {
        if (inPrefix(b)) lo = endOf(b);
    }
    Index hi = T;
    for (const Block& b : now.blocks) {
        if (inNewSuffix(b)) {
            hi = startOf(b);
            break;
        }
    }

    // Old blocks that touch the edited span, carried into the new text.
    auto carry = [&](Index p) {
        if (p <= L) return p;
        if (p < oldEnd) return newEnd;
        return p + delta;
    };
    for (const Block& b : old.blocks) {
        if (endOf(b) >= L && startOf(b) <= oldEnd) {
            lo = std::min(lo, carry(startOf(b)));
            hi = std::max(hi, carry(endOf(b)));
        }
    }
    for (const Block& b : now.blocks) {
        if (endOf(b) >= L && startOf(b) <= newEnd) {
            lo = std::min(lo, startOf(b));
            hi = std::max(hi, endOf(b));
        }
    }

    lo = std::max<Index>(lo, 0);
    hi = std::min(hi, T);
    if (hi < lo) return std::nullopt;
    return TextRange{static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo)};
}

void LiveStyler::conceal(AttributedText& storage, TextRange range, TextRange active) {
    const TextRange r = storage.clamp(range);
    if (r.length == 0) return;
    storage.remove(mdHidden, r);
    for (const auto& run : storage.runs(mdMarker, r)) {
        if (!run.value) continue;
        const std::size_t lo = std::max(run.range.location, active.location);
        const std::size_t hi = std::min(run.range.end(), active.end());
        const bool meets = hi > lo;
        const bool touchesCaret = active.length == 0 && run.range.location <= active.location &&
                                  active.location <= run.range.end();
        if (!meets && !touchesCaret) storage.add(mdHidden, true, run.range);
    }
}

}  // namespace tolva
