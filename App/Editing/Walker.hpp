#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Editing/EditorAttributes.hpp"
#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/SourceMap.hpp"
#include "Platform/AttributedText.hpp"
#include "Platform/TextRange.hpp"
#include "Shared/MarkdownTree.hpp"

namespace tolva {

// The live editor's styling walk: adds attributes to the text storage by node kind of the
// Markdown tree. Block nodes get fonts, colours, paragraph styles and decorations (`mdDeco`);
// inline nodes get slant, weight, strike-through, code faces, link colours and `mdLink`; every
// syntax character that the editor may hide away from the caret lines gets `mdMarker`. It only
// adds attributes (the caller resets the blocks first), never changes the text and never hides
// anything itself. Built afresh for each restyle; main thread only.
//
// Every attribute is added over a range clamped to the text; where a key is added twice the
// later value wins, so the order of the steps below matters. Sizes are multiples of the base
// size; roundings go to the nearest whole number, halves away from zero.
class Walker {
  public:
    Walker(AttributedText& storage, const SourceMap& map, const LiveStyle& style);

    // Block half.
    void frontMatter(TextRange range);
    // Dispatches a block node by kind; `quote` is the number of block quotes around it.
    void visit(MarkdownNode node, int quote);
    void heading(MarkdownNode node, TextRange range);
    void blockQuote(MarkdownNode node, TextRange range, int depth);
    void listItem(MarkdownNode node, TextRange range, int quote);
    void codeBlock(MarkdownNode node, TextRange range);
    void table(MarkdownNode node, TextRange range);
    // The colour text of an alert kind ("note", "tip", "important", "warning", "caution").
    static std::string_view alertColor(std::string_view kind);

    // Inline half: styles the inline children of a paragraph, heading or table cell, walking
    // down through nested spans (outer spans first, so inner ones add theirs on top).
    void inlines(MarkdownNode node);
    // Marks a span's opening and closing syntax: the gaps between its range and the ranges of
    // its first and last children.
    void delimiters(MarkdownNode node, TextRange range);

    // Shared operations.
    std::optional<TextRange> range(MarkdownNode node) const;
    // The range's lines, each with its terminator; one empty range for an empty line range.
    std::vector<TextRange> lines(TextRange range) const;
    void setParagraph(const ParagraphStyle& style, TextRange range);
    // Changes only the weight of the fonts in a range (face kind and size stay).
    void setWeight(double weight, TextRange range);
    // Marks syntax characters; never over a line terminator, one run per line.
    void marker(TextRange range);

    // The closing sequence of an ATX heading line: the first match of «[ \t]+#+[ \t]*$» in the
    // line, found by one backward scan instead of the pattern (whose engine backtracks over a
    // long run of blanks at every start). Relative to the line; none without a match.
    static std::optional<TextRange> closingHashes(std::u16string_view line);
    // The quote prefix at the start of a line: the match of «^(?:[ \t]{0,3}>[ \t]?)+», by a
    // forward scan. Relative to the line; none when the line does not start with one.
    static std::optional<TextRange> quotePrefix(std::u16string_view line);

  private:
    // The range of an inline child: its own range, widened for a code span to take in the
    // backtick runs (the parser records only the content between them), and for a link or
    // image whose text spans lines started at its real opening, for an autolink placed by its
    // address, and for raw HTML over more than one line ended at its real closing.
    std::optional<TextRange> spanRange(MarkdownNode node) const;
    // An inline node's range, its columns moved back by the shift of their lines.
    std::optional<TextRange> inlineRange(MarkdownNode node) const;
    // The parser's positions on a later line of a container, from `from` on in its column,
    // stand for `realLine` and `delta` columns further left.
    struct LineFix {
        int line;
        int from;
        int realLine;
        int delta;
    };
    void measureLineShifts(MarkdownNode node);
    std::optional<LineFix> lineFix(MarkdownNode node, int lag, bool hardBreak) const;
    std::optional<LineFix> fixAfterSpan(MarkdownNode node, int lag) const;
    SourcePosition realPosition(SourcePosition position) const;
    int deltaOf(int realLine) const;
    TextRange linkRange(MarkdownNode node, TextRange range) const;
    TextRange htmlRange(MarkdownNode node, TextRange range) const;
    // The address of an autolink, from its text child; none for any other node.
    std::optional<TextRange> autolinkAddress(MarkdownNode node) const;
    // Styles one inline node over its range; true when the walk goes on into its children.
    bool styleInline(MarkdownNode node, TextRange range);
    void codeSpan(TextRange range);
    void math(TextRange range);

    TextRange lineRange(TextRange range) const { return storage_.lineRange(range); }
    // The range without its trailing carriage returns and line feeds.
    TextRange withoutTerminator(TextRange range) const;
    std::u16string_view slice(TextRange range) const;
    const FontDescription& font(bool mono, double size, double weight) const {
        return s_.fonts.font(mono, size, weight);
    }

    AttributedText& storage_;
    const std::u16string& text_;
    const SourceMap& map_;
    const LiveStyle& s_;
    double base_;
    // The lines of the node whose inline content is being walked: searches for a span's
    // real bounds stay within them.
    std::size_t spanStart_ = 0;
    std::size_t spanLimit_;
    // The fixes of the later lines of the container being walked, in order.
    std::vector<LineFix> lineFixes_;
    // The parser's first and last line of that container.
    int firstLine_ = 0;
    int lastLine_ = 0;
    struct Colors {
        Color fg, muted, rule, bar, codeBg, codeFg, accent, accentLine, math;
    } c_;
};

}  // namespace tolva
