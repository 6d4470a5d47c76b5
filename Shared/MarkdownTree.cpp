#include "Shared/MarkdownTree.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "Shared/MarkdownWalk.hpp"
#include "Shared/TableGuard.hpp"

namespace tolva {

namespace {

// Registration of the core extensions is not thread-safe: it runs once per process.
void registerExtensions() {
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

// The table-cell span option where the build defines it; it only changes what the parser
// records, never the page.
constexpr int tableSpanOption = 1 << 20;

bool typeIs(cmark_node* node, const char* name) {
    const char* type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, name) == 0;
}

// The kind of an extension's node, told by its type's name.
MarkdownKind kindByName(cmark_node* node) {
    if (typeIs(node, "table")) return MarkdownKind::table;
    if (typeIs(node, "table_row") || typeIs(node, "table_header")) return MarkdownKind::tableRow;
    if (typeIs(node, "table_cell")) return MarkdownKind::tableCell;
    if (typeIs(node, "strikethrough")) return MarkdownKind::strikethrough;
    return MarkdownKind::other;
}

struct ExtensionKind {
    cmark_node_type type = CMARK_NODE_NONE;
    MarkdownKind kind = MarkdownKind::other;
};

struct ExtensionKinds {
    std::array<ExtensionKind, 4> types;
};

// Extension node types are assigned when the extensions register, once per process, so they
// are learnt once from a small parsed sample with every extension kind, and a node's kind is
// then told by its type alone instead of by comparing type names on every call.
const ExtensionKinds& extensionKinds() {
    static const ExtensionKinds kinds = [] {
        ExtensionKinds out;
        std::size_t count = 0;
        const MarkdownTree sample = MarkdownTree::parse("| a |\n| - |\n| b |\n\n~~s~~\n");
        for (MarkdownWalk walk(sample.document()); walk.next();) {
            if (!walk.entering()) continue;
            cmark_node* node = walk.node().raw();
            const MarkdownKind kind = kindByName(node);
            if (kind == MarkdownKind::other) continue;
            const cmark_node_type type = cmark_node_get_type(node);
            const auto known = std::find_if(out.types.begin(), out.types.begin() + count,
                                            [&](const ExtensionKind& k) { return k.type == type; });
            if (known == out.types.begin() + count && count < out.types.size()) {
                out.types[count++] = ExtensionKind{type, kind};
            }
        }
        return out;
    }();
    return kinds;
}

// The kind of a node whose type is none of the core ones.
MarkdownKind extensionKind(cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    for (const ExtensionKind& known : extensionKinds().types) {
        if (known.kind != MarkdownKind::other && known.type == type) return known.kind;
    }
    return kindByName(node);
}

}  // namespace

MarkdownTree MarkdownTree::parse(std::string_view utf8) {
    registerExtensions();
    cmark_parser* parser =
        cmark_parser_new(CMARK_OPT_SMART | CMARK_OPT_SOURCEPOS | tableSpanOption);
    // The table extension goes in with the bounds that keep every table linear.
    cmark_parser_attach_syntax_extension(parser, TableGuard::extension());
    for (const char* name : {"strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, extension);
        }
    }
    const TableGuard::Scope scope;
    cmark_parser_feed(parser, utf8.data(), utf8.size());
    cmark_node* root = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    return MarkdownTree(root);
}

void MarkdownTree::Deleter::operator()(cmark_node* node) const {
    if (node) cmark_node_free(node);
}

MarkdownKind MarkdownNode::kind() const {
    switch (cmark_node_get_type(node_)) {
        case CMARK_NODE_DOCUMENT:
            return MarkdownKind::document;
        case CMARK_NODE_BLOCK_QUOTE:
            return MarkdownKind::blockQuote;
        case CMARK_NODE_LIST:
            return MarkdownKind::list;
        case CMARK_NODE_ITEM:
            return MarkdownKind::item;
        case CMARK_NODE_CODE_BLOCK:
            return MarkdownKind::codeBlock;
        case CMARK_NODE_HTML_BLOCK:
            return MarkdownKind::htmlBlock;
        case CMARK_NODE_PARAGRAPH:
            return MarkdownKind::paragraph;
        case CMARK_NODE_HEADING:
            return MarkdownKind::heading;
        case CMARK_NODE_THEMATIC_BREAK:
            return MarkdownKind::thematicBreak;
        case CMARK_NODE_TEXT:
            return MarkdownKind::text;
        case CMARK_NODE_SOFTBREAK:
            return MarkdownKind::softBreak;
        case CMARK_NODE_LINEBREAK:
            return MarkdownKind::lineBreak;
        case CMARK_NODE_CODE:
            return MarkdownKind::code;
        case CMARK_NODE_HTML_INLINE:
            return MarkdownKind::inlineHTML;
        case CMARK_NODE_EMPH:
            return MarkdownKind::emphasis;
        case CMARK_NODE_STRONG:
            return MarkdownKind::strong;
        case CMARK_NODE_LINK:
            return MarkdownKind::link;
        case CMARK_NODE_IMAGE:
            return MarkdownKind::image;
        default:
            return extensionKind(node_);
    }
}

bool MarkdownNode::isLeaf() const { return MarkdownWalk::isLeaf(node_); }

MarkdownNode MarkdownNode::parent() const { return MarkdownNode(cmark_node_parent(node_)); }
MarkdownNode MarkdownNode::firstChild() const {
    return MarkdownNode(cmark_node_first_child(node_));
}
MarkdownNode MarkdownNode::lastChild() const { return MarkdownNode(cmark_node_last_child(node_)); }
MarkdownNode MarkdownNode::next() const { return MarkdownNode(cmark_node_next(node_)); }
MarkdownNode MarkdownNode::previous() const { return MarkdownNode(cmark_node_previous(node_)); }
MarkdownNode::Children MarkdownNode::children() const { return Children(*this); }

SourceRange MarkdownNode::sourceRange() const {
    return SourceRange{
        {cmark_node_get_start_line(node_), cmark_node_get_start_column(node_)},
        {cmark_node_get_end_line(node_), cmark_node_get_end_column(node_)},
    };
}

std::string_view MarkdownNode::literal() const {
    switch (cmark_node_get_type(node_)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_HTML_INLINE: {
            const char* text = cmark_node_get_literal(node_);
            return text ? std::string_view(text) : std::string_view();
        }
        default:
            return {};
    }
}

int MarkdownNode::headingLevel() const {
    return cmark_node_get_type(node_) == CMARK_NODE_HEADING ? cmark_node_get_heading_level(node_)
                                                            : 0;
}

std::string_view MarkdownNode::fenceInfo() const {
    if (cmark_node_get_type(node_) != CMARK_NODE_CODE_BLOCK) return {};
    const char* info = cmark_node_get_fence_info(node_);
    return info ? std::string_view(info) : std::string_view();
}

std::string_view MarkdownNode::fenceLanguage() const {
    const std::string_view info = fenceInfo();
    const std::size_t start = info.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    const std::size_t end = info.find(' ', start);
    return info.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool MarkdownNode::isFenced() const {
    if (cmark_node_get_type(node_) != CMARK_NODE_CODE_BLOCK) return false;
    int length = 0;
    int offset = 0;
    char fence = 0;
    return cmark_node_get_fenced(node_, &length, &offset, &fence) != 0;
}

ListType MarkdownNode::listType() const {
    return cmark_node_get_list_type(node_) == CMARK_ORDERED_LIST ? ListType::ordered
                                                                 : ListType::bullet;
}

int MarkdownNode::listStart() const { return cmark_node_get_list_start(node_); }

bool MarkdownNode::isTightList() const { return cmark_node_get_list_tight(node_) != 0; }

std::optional<bool> MarkdownNode::taskChecked() const {
    if (cmark_node_get_type(node_) != CMARK_NODE_ITEM || !typeIs(node_, "tasklist"))
        return std::nullopt;
    return cmark_gfm_extensions_get_tasklist_item_checked(node_);
}

std::string_view MarkdownNode::destination() const {
    const cmark_node_type type = cmark_node_get_type(node_);
    if (type != CMARK_NODE_LINK && type != CMARK_NODE_IMAGE) return {};
    const char* url = cmark_node_get_url(node_);
    return url ? std::string_view(url) : std::string_view();
}

std::string_view MarkdownNode::title() const {
    const cmark_node_type type = cmark_node_get_type(node_);
    if (type != CMARK_NODE_LINK && type != CMARK_NODE_IMAGE) return {};
    const char* text = cmark_node_get_title(node_);
    return text ? std::string_view(text) : std::string_view();
}

std::vector<TableAlignment> MarkdownNode::tableAlignments() const {
    std::vector<TableAlignment> alignments;
    if (kind() != MarkdownKind::table) return alignments;
    const uint16_t columns = cmark_gfm_extensions_get_table_columns(node_);
    const uint8_t* raw = cmark_gfm_extensions_get_table_alignments(node_);
    alignments.reserve(columns);
    for (uint16_t column = 0; column < columns; ++column) {
        switch (raw ? raw[column] : 0) {
            case 'l':
                alignments.push_back(TableAlignment::left);
                break;
            case 'c':
                alignments.push_back(TableAlignment::center);
                break;
            case 'r':
                alignments.push_back(TableAlignment::right);
                break;
            default:
                alignments.push_back(TableAlignment::none);
                break;
        }
    }
    return alignments;
}

bool MarkdownNode::isHeaderRow() const {
    return kind() == MarkdownKind::tableRow &&
           cmark_gfm_extensions_get_table_row_is_header(node_) != 0;
}

}  // namespace tolva
