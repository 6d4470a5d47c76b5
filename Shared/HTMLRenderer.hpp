#pragma once

#include <string>

#include "Shared/ImageMap.hpp"
#include "Shared/MarkdownTree.hpp"

namespace tolva {

// Renders the document tree as the page body.
struct HTMLRenderer {
    // The HTML of a node and everything below it, one fixed rule per node kind; the document
    // node gives the page body. Images are taken from `images` (source text as written to data
    // URI) or shown as placeholders; raw HTML goes through the sanitizer, code through the
    // highlighter. Never fails; deep trees are walked without recursion.
    static std::string render(MarkdownNode node, const ImageMap& images);
};

}  // namespace tolva
