#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "Shared/MarkdownTree.hpp"

namespace tolva {

// The parts of a text that the parser reads as code, where a dollar sign is text and never
// opens a formula: code blocks of every kind (indented, fenced at any indentation, inside
// quotes and list items), code spans, raw HTML blocks holding a pre or code element, and the
// inline raw HTML from an opening pre or code tag to its closing tag.
struct CodeRegions {
    // A range of bytes of the text, [start, end).
    struct Region {
        std::size_t start;
        std::size_t end;
    };

    // The code regions of `text`, parsed as `document`, in text order and not overlapping.
    static std::vector<Region> of(MarkdownNode document, std::string_view text);

    // Whether any code of `document`, parsed from `text`, holds `needle` (the math
    // placeholders' lead). Only the blocks whose lines hold the needle are walked into.
    static bool holds(MarkdownNode document, std::string_view text, std::string_view needle);
};

}  // namespace tolva
