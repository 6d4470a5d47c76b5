#pragma once

// Trees as the parser's own XML form with source positions, to compare two parses whole: the
// tree that MarkdownTree made, and the tree of one plain reading of the library's own.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Shared/MarkdownTree.hpp"

namespace tolva::testing {

// The text is made with the system allocator, whatever memory the tree lives in.
inline std::string xmlOf(cmark_node* document) {
    const std::unique_ptr<char, decltype(&std::free)> xml(
        cmark_render_xml_with_mem(document, CMARK_OPT_SOURCEPOS, cmark_get_default_mem_allocator()),
        &std::free);
    return xml.get();
}

inline std::string xmlOf(const MarkdownTree& tree) { return xmlOf(tree.document().raw()); }

// One parser of the library's own, configured as the page's parser, reading the whole text
// with the table extension as it is (without the bounds the page puts on tables).
inline std::string oneReadingXML(const std::string& markdown) {
    MarkdownTree::parse("");  // registers the core extensions once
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

}  // namespace tolva::testing
