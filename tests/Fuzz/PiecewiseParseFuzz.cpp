// Arbitrary text, repeated with a paragraph between the copies until it is long enough to be
// read in pieces: the tree, line numbers included, must be the tree of one reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Shared/MarkdownTree.hpp"
#include "tests/Support/ParserXML.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bound the copies so that each run stays quick; the text's own tables stay small, inside
    // the bounds the parse puts on them.
    if (size == 0 || size > 4096) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.find('|') != std::string::npos) return 0;
    tolva::MarkdownTree::parse("");  // registers the core extensions once
    std::string text;
    for (int copy = 0; text.size() < 270'000; ++copy) {
        text += input;
        text += "\n\nWords " + std::to_string(copy) + "\n\n";
    }
    const tolva::MarkdownTree tree = tolva::MarkdownTree::parse(text);
    if (tolva::testing::xmlOf(tree) != tolva::testing::oneReadingXML(text)) std::abort();
    return 0;
}
