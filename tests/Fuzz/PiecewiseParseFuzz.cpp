// Arbitrary text, repeated with a paragraph between the copies until it is long enough to be
// read in pieces: the tree, line numbers included, must be the tree of one reading.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Shared/MarkdownTree.hpp"

namespace {

std::string xmlOf(cmark_node* document) {
    const std::unique_ptr<char, decltype(&std::free)> xml(
        cmark_render_xml_with_mem(document, CMARK_OPT_SOURCEPOS, cmark_get_default_mem_allocator()),
        &std::free);
    return xml.get();
}

std::string oneReadingXML(const std::string& markdown) {
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_SMART | CMARK_OPT_SOURCEPOS | (1 << 20));
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* document = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    std::string xml = xmlOf(document);
    cmark_node_free(document);
    return xml;
}

}  // namespace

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
    if (xmlOf(tree.document().raw()) != oneReadingXML(text)) std::abort();
    return 0;
}
