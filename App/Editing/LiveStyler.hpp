#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Editing/EditorAttributes.hpp"
#include "App/Editing/SourceMap.hpp"
#include "Platform/AttributedText.hpp"
#include "Platform/TextRange.hpp"
#include "Shared/MarkdownTree.hpp"

namespace tolva {

struct LiveStyle;

// The live editor's styling engine: parses the whole text, records the shape of the document,
// finds the top-level blocks an edit reaches, and hides markup outside the active lines.
// Every offset counts UTF-16 units of the text storage's string. Main thread only.
//
// The editor's own attribute keys (App/Editing/EditorAttributes.hpp) are its internal protocol;
// `conceal` alone writes `mdHidden`.
struct LiveStyler {
    static constexpr const auto& mdMarker = key::mdMarker;
    static constexpr const auto& mdHidden = key::mdHidden;
    static constexpr const auto& mdDeco = key::mdDeco;
    static constexpr const auto& mdLink = key::mdLink;

    // Texts longer than this are styled with the base attributes only.
    static constexpr std::size_t plainLimit = 300'000;

    // One entry of a signature: a kind name and a range.
    struct Block {
        std::string kind;
        TextRange range;
        friend bool operator==(const Block&, const Block&) = default;
    };

    // The shape of a document. `blocks`: one entry per top-level block that has a range (its
    // own or a descendant's), covering its whole subtree, in order. `nodes`: one entry per node
    // with its own range, in pre-order; its kind carries a detail for links (destination),
    // headings (level), list items (task state) and code blocks (language), so a change there
    // is seen even where no range moves. Front matter leads both as "FrontMatter".
    struct Signature {
        std::vector<Block> blocks;
        std::vector<Block> nodes;
        friend bool operator==(const Signature&, const Signature&) = default;
    };

    struct TopLevelBlock {
        MarkdownNode node;
        TextRange range;
    };

    struct Parsed {
        MarkdownTree document;  // empty for a plain result
        SourceMap map;          // of the text given to `parse`
        Signature signature;
        std::optional<TextRange> frontMatter;
        std::vector<TopLevelBlock> topLevel;  // children of the document with a range, in order
        bool plain = false;                   // style with the base attributes only
    };

    // Parses the whole text. Over `plainLimit` units, or nested deeper than the one nesting
    // limit (`MarkdownLimits::nestingLimit`), the result is plain: an empty document and
    // signature, the map of the empty text.
    static Parsed parse(std::u16string_view text);

    // The front matter (`FrontMatter::inEditor`): a first line "---" (LF or CR LF, after an
    // optional byte-order mark) up to and including the next line that is "---" once blanks and
    // terminators are trimmed; none without such a line.
    static std::optional<TextRange> frontMatterRange(std::u16string_view text);

    // The range to restyle after one edit: `edit` is the replaced range in the old text,
    // `newLength` the length of its replacement and `textLength` the new text's length. None
    // when the document's shape changed outside the edited blocks (restyle everything).
    static std::optional<TextRange> dirtyRegion(const Signature& old, const Signature& now,
                                                TextRange edit, std::size_t newLength,
                                                std::size_t textLength);

    // Restyles the top-level blocks whose lines meet `region` (and the front matter when it
    // joins): resets their lines to the base attributes and walks them afresh. Over
    // `plainLimit` units, or for a plain parse, the whole text gets the base attributes only.
    // `parsed` must be the parse of the storage's current text.
    static void apply(AttributedText& storage, const Parsed& parsed, TextRange region,
                      const LiveStyle& style);

    // Shows the markup runs (`mdMarker`) within `range` that meet `active` and hides the
    // others (`mdHidden`). With an empty `active`, a run that contains or touches its location
    // stays visible. Adjacent markup characters form one run and are shown or hidden together.
    static void conceal(AttributedText& storage, TextRange range, TextRange active);

    // The kind name of a node kind, as used in signatures.
    static std::string_view kindName(MarkdownKind kind);
};

}  // namespace tolva
