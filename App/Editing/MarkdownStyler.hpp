#pragma once

#include <cstddef>
#include <vector>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/Palette.hpp"
#include "Platform/AttributedText.hpp"
#include "Platform/Regex.hpp"
#include "Platform/TextAttributes.hpp"
#include "Platform/TextRange.hpp"

namespace tolva {

// The code editor's colouring: eleven fixed regular-expression rules over the Markdown source,
// then a line pass that shows fenced code plainly. Nothing is parsed and no markup is hidden.
//
// No rule match holds a line feed, and a rule looks at nothing beyond the line feeds around
// its match, so every line (up to and including its line feed) is coloured on its own; only
// the fence pass carries a state, the in-fence flag, from line to line. A styler remembers
// where the fence lines of the text it styled last are, so that after an edit it restyles the
// edited lines only, and the rest of the text only when the edit changed the fence state
// there. The attributes are then always those that styling the whole text gives.
class MarkdownStyler {
  public:
    // Texts longer than this many UTF-16 units keep the base attributes only.
    static constexpr std::size_t limit = 300'000;

    // The attributes every character starts from, exactly four keys: the code face at two
    // points below the base size (at least 12) and weight 400, the palette's text colour, no
    // ligatures, and a line height multiple of 1.3.
    static TextAttributes baseAttributes(const Palette& palette, const FontSettings& fonts);

    // Styles the whole text, replacing every attribute it had. Returns the whole text's range.
    TextRange apply(AttributedText& text, const Palette& palette, const FontSettings& fonts);

    // Restyles after the characters of the text changed: `edited` holds every changed
    // character in the current text (an insertion point for a pure deletion) and
    // `changeInLength` is how much longer the text became. The text must be the one this
    // styler styled last, with only that change made since (else use `apply`), and the
    // palette and fonts must be the same. Returns the range whose attributes were set.
    TextRange restyle(AttributedText& text, const Palette& palette, const FontSettings& fonts,
                      TextRange edited, std::ptrdiff_t changeInLength);

    // The matches of the code span rule, "(`+)([^`\n]+?)\1", and of the link rule,
    // "!?(\[)([^\]\n]*)(\]\([^)\n]*\))", within [lo, hi) of `text`, left to right as a
    // regular-expression search finds them, with their groups. Scanned in one pass each: the
    // patterns themselves retry at every backtick or bracket of a line and read on to its end
    // from each, which takes seconds on a line of a few thousand of them.
    static std::vector<Regex::Match> codeSpans(std::u16string_view text, std::size_t lo,
                                               std::size_t hi);
    static std::vector<Regex::Match> links(std::u16string_view text, std::size_t lo,
                                           std::size_t hi);

  private:
    void styleLines(AttributedText& text, const Palette& palette, const FontSettings& fonts,
                    std::size_t start, std::size_t end, bool inFence) const;

    // Line starts of the lines that open or close a fence, ascending; empty unless coloured_.
    std::vector<std::size_t> fences_;
    // Whether the last pass coloured the text (it was within the limit).
    bool coloured_ = false;
    // Whether a pass ran at all: `restyle` on an unknown text styles it whole.
    bool styled_ = false;
};

}  // namespace tolva
