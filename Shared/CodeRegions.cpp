/*
 * Finds the byte ranges of a Markdown text that the parsed tree marks as code, and tells whether a
 * given string occurs in such code. The first job walks the tree, turns line and column positions
 * into byte offsets through a table of line starts, then sorts and merges what it gathered. The
 * second looks for the string in the raw text first and walks the tree only if it is there. Both
 * keep a count of open pre and code tags, together with the node that holds the outermost one,
 * because inline raw HTML comes as separate tags with other nodes in between.
 */
#include "Shared/CodeRegions.hpp"

#include <algorithm>
#include <cctype>

#include "Shared/MarkdownWalk.hpp"

namespace tolva {

namespace {

// Whether raw HTML opens (or, with `closing`, closes) a pre or code element at `at`.
bool isTag(std::string_view html, std::size_t at, bool closing) {
    // `at` must be the offset of a '<' in html, so p is at most the size and the subtractions
    // below cannot wrap.
    std::size_t p = at + 1;
    if (closing) {
        if (p >= html.size() || html[p] != '/') return false;
        ++p;
    }
    for (std::string_view name : {"pre", "code"}) {
        if (html.size() - p < name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size(); ++i) {
            same = same && std::tolower(static_cast<unsigned char>(html[p + i])) == name[i];
        }
        if (!same) continue;
        const std::size_t after = p + name.size();
        // The name must end here: "<pre>" and "<code class" count, "<preview>" does not. A tag cut
        // off right after its name counts as well.
        if (after == html.size() || html[after] == '>' || html[after] == '/' ||
            std::isspace(static_cast<unsigned char>(html[after]))) {
            return true;
        }
    }
    return false;
}

// The balance of pre and code elements that raw HTML opens and closes.
int tagBalance(std::string_view html) {
    // "<pre><code>" gives 2, "<code>x</code>" gives 0 and a lone closing tag gives -1.
    int balance = 0;
    for (std::size_t at = html.find('<'); at != std::string_view::npos;
         at = html.find('<', at + 1)) {
        if (isTag(html, at, false)) ++balance;
        if (isTag(html, at, true)) --balance;
    }
    return balance;
}

// Looks for opening tags only. The balance would not do here, since an element opened and closed
// within the same HTML has a balance of 0.
bool holdsElement(std::string_view html) {
    for (std::size_t at = html.find('<'); at != std::string_view::npos;
         at = html.find('<', at + 1)) {
        if (isTag(html, at, false)) return true;
    }
    return false;
}

// Byte offsets of the parser's line starts: lines end at LF, CR LF or a lone CR.
class Lines {
  public:
    explicit Lines(std::string_view text) : size_(text.size()) {
        starts_.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The CR of a CR LF is passed over and its LF starts the line, so the pair counts
            // once: "a\r\nb\rc" has starts 0, 3 and 5.
            if (text[i] == '\n' ||
                (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
                starts_.push_back(i + 1);
            }
        }
    }

    // The offset of a 1-based line and byte column, clamped to the text.
    std::size_t offset(SourcePosition at) const {
        if (at.line < 1) return 0;
        const auto line = static_cast<std::size_t>(at.line - 1);
        if (line >= starts_.size()) return size_;
        return std::min(starts_[line] + static_cast<std::size_t>(std::max(at.column - 1, 0)),
                        size_);
    }
    // Where the line after a 1-based line starts.
    std::size_t lineEnd(int line) const {
        const auto next = static_cast<std::size_t>(std::max(line, 0));
        return next < starts_.size() ? starts_[next] : size_;
    }
    std::size_t lineStart(int line) const { return offset({line, 1}); }

  private:
    std::vector<std::size_t> starts_;
    std::size_t size_;
};

}  // namespace

std::vector<CodeRegions::Region> CodeRegions::of(MarkdownNode document, std::string_view text) {
    const Lines lines(text);
    std::vector<Region> regions;
    const auto add = [&](std::size_t start, std::size_t end) {
        // Empty ranges are dropped, as when clamping puts both ends at the same offset.
        if (end > start) regions.push_back({start, end});
    };
    // An inline pre or code element open in the current paragraph, and where it began.
    int open = 0;
    std::size_t openedAt = 0;
    MarkdownNode openIn;
    for (MarkdownWalk walk(document); walk.next();) {
        const MarkdownNode node = walk.node();
        const SourceRange range = node.sourceRange();
        if (!walk.entering()) {
            // An element left open runs to the end of its block.
            if (open > 0 && node == openIn) {
                add(openedAt, lines.lineEnd(range.end.line));
                open = 0;
            }
            continue;
        }
        switch (node.kind()) {
            case MarkdownKind::codeBlock:
                // Whole lines are taken, so indentation and fences belong to the region.
                add(lines.lineStart(range.start.line), lines.lineEnd(range.end.line));
                break;
            case MarkdownKind::htmlBlock:
                if (holdsElement(node.literal())) {
                    add(lines.lineStart(range.start.line), lines.lineEnd(range.end.line));
                }
                break;
            case MarkdownKind::code:
                // The range is the content's; the backtick runs around it hold no dollar sign.
                add(lines.offset(range.start), lines.offset(range.end) + 1);
                break;
            case MarkdownKind::inlineHTML: {
                const int balance = tagBalance(node.literal());
                // Only the outermost element sets the start and the parent; nested ones just raise
                // the count.
                if (open == 0 && balance > 0) {
                    openedAt = lines.offset(range.start);
                    openIn = node.parent();
                }
                open = std::max(open + balance, 0);
                if (open == 0 && balance < 0) add(openedAt, lines.offset(range.end) + 1);
                break;
            }
            default:
                break;
        }
    }
    // Regions are not gathered in order of their start: an inline element is added only when it
    // closes, after any code span inside it. With a tag at 10 and a span at 20, the span comes
    // first. The merge below compares each region only with the last one kept, so it needs them
    // sorted.
    std::sort(regions.begin(), regions.end(),
              [](const Region& a, const Region& b) { return a.start < b.start; });
    // Merged, so that they do not overlap.
    std::vector<Region> merged;
    for (const Region& r : regions) {
        // Touching regions are joined too: [0, 10) and [10, 15) become [0, 15).
        if (!merged.empty() && r.start <= merged.back().end) {
            // The later region may end inside the earlier one, so the larger end is kept.
            merged.back().end = std::max(merged.back().end, r.end);
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

bool CodeRegions::holds(MarkdownNode document, std::string_view text, std::string_view needle) {
    // The 1-based lines that hold the needle, in order, counted only up to the last of them.
    std::vector<int> marked;
    const bool loneCR = text.find('\r') != std::string_view::npos;
    int line = 1;
    std::size_t counted = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1)) {
        // Only the text since the previous match is scanned, so the counting passes over each byte
        // once however many matches there are.
        const std::string_view between = text.substr(counted, at - counted);
        line += static_cast<int>(std::count(between.begin(), between.end(), '\n'));
        if (loneCR) {
            for (std::size_t i = 0; i < between.size(); ++i) {
                // Lines must be counted as in Lines, or the numbers would not fit the source
                // ranges of the nodes. A CR before LF is left to the count of LFs above.
                if (between[i] == '\r' && counted + i + 1 < text.size() &&
                    text[counted + i + 1] != '\n') {
                    ++line;
                }
            }
        }
        counted = at;
        // Several matches on one line are noted once. The list comes out in ascending order, which
        // the binary search in marks relies on.
        if (marked.empty() || marked.back() != line) marked.push_back(line);
    }
    if (marked.empty()) return false;
    const auto marks = [&](const SourceRange& range) {
        if (range.start.line <= 0) return true;  // no range: look inside
        const auto first = std::lower_bound(marked.begin(), marked.end(), range.start.line);
        return first != marked.end() && *first <= range.end.line;
    };

    int open = 0;
    MarkdownNode openIn;
    for (MarkdownWalk walk(document); walk.next();) {
        const MarkdownNode node = walk.node();
        if (!walk.entering()) {
            // Leaving the parent of the outermost open tag drops the count, so an unclosed element
            // does not reach into what follows.
            if (node == openIn) open = 0;
            continue;
        }
        const MarkdownKind kind = node.kind();
        if (kind != MarkdownKind::document && !marks(node.sourceRange())) {
            walk.skipChildren();
            continue;
        }
        // A lambda, so that a literal is searched only for the kinds of node that ask for it.
        const auto found = [&] { return node.literal().find(needle) != std::string_view::npos; };
        switch (kind) {
            case MarkdownKind::codeBlock:
            case MarkdownKind::code:
                if (found()) return true;
                break;
            case MarkdownKind::htmlBlock:
                if (found() && holdsElement(node.literal())) return true;
                break;
            case MarkdownKind::inlineHTML: {
                const int balance = tagBalance(node.literal());
                if (open == 0 && balance > 0) openIn = node.parent();
                open = std::max(open + balance, 0);
                if (open > 0 && found()) return true;
                break;
            }
            case MarkdownKind::text:
                // Plain text counts as code only while a pre or code element is open around it.
                if (open > 0 && found()) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace tolva
