#include "Shared/MarkdownTree.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
// Nodes are read through their record, which the parser's own node header describes: the
// library's getters copy every text they return into new memory.
#include <cmark-gfm/node.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "Shared/MarkdownWalk.hpp"
#include "Shared/ParseArena.hpp"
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

// A text of a node as it stands in the tree (it is not always followed by a NUL byte).
std::string_view textOf(const cmark_chunk& chunk) {
    if (!chunk.data || chunk.len <= 0) return {};
    return std::string_view(reinterpret_cast<const char*>(chunk.data),
                            static_cast<std::size_t>(chunk.len));
}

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
    auto arena = std::make_unique<ParseArena>();
    const ParseArena::Scope serving(*arena);
    cmark_parser* parser = cmark_parser_new_with_mem(
        CMARK_OPT_SMART | CMARK_OPT_SOURCEPOS | tableSpanOption, ParseArena::memory());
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
    return MarkdownTree(std::move(arena), root);
}

MarkdownTree::MarkdownTree(std::unique_ptr<ParseArena> arena, cmark_node* root)
    : arena_(std::move(arena)), root_(root) {}

MarkdownTree::MarkdownTree(MarkdownTree&& other) noexcept = default;

MarkdownTree& MarkdownTree::operator=(MarkdownTree&& other) noexcept {
    if (this != &other) {
        root_.reset();
        arena_ = std::move(other.arena_);
        root_ = std::move(other.root_);
    }
    return *this;
}

MarkdownTree::~MarkdownTree() = default;

// Every node lives in the tree's arena, which frees them all at once. Only a text that a
// library call copied after the parse lives on the heap, and then the nodes are walked to
// return it.
void MarkdownTree::Deleter::operator()(cmark_node* node) const {
    if (node && ParseArena::heapBlocksInUse() > 0) cmark_node_free(node);
}

MarkdownKind MarkdownNode::kind() const {
    switch (node_->type) {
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

MarkdownNode MarkdownNode::parent() const { return MarkdownNode(node_->parent); }
MarkdownNode MarkdownNode::firstChild() const { return MarkdownNode(node_->first_child); }
MarkdownNode MarkdownNode::lastChild() const { return MarkdownNode(node_->last_child); }
MarkdownNode MarkdownNode::next() const { return MarkdownNode(node_->next); }
MarkdownNode MarkdownNode::previous() const { return MarkdownNode(node_->prev); }
MarkdownNode::Children MarkdownNode::children() const { return Children(*this); }

SourceRange MarkdownNode::sourceRange() const {
    return SourceRange{
        {node_->start_line, node_->start_column},
        {node_->end_line, node_->end_column},
    };
}

std::string_view MarkdownNode::literal() const {
    switch (node_->type) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_HTML_INLINE:
            return textOf(node_->as.literal);
        case CMARK_NODE_CODE_BLOCK:
            return textOf(node_->as.code.literal);
        default:
            return {};
    }
}

int MarkdownNode::headingLevel() const {
    return node_->type == CMARK_NODE_HEADING ? node_->as.heading.level : 0;
}

std::string_view MarkdownNode::fenceInfo() const {
    if (node_->type != CMARK_NODE_CODE_BLOCK) return {};
    return textOf(node_->as.code.info);
}

std::string_view MarkdownNode::fenceLanguage() const {
    const std::string_view info = fenceInfo();
    const std::size_t start = info.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    const std::size_t end = info.find(' ', start);
    return info.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool MarkdownNode::isFenced() const {
    return node_->type == CMARK_NODE_CODE_BLOCK && node_->as.code.fenced != 0;
}

ListType MarkdownNode::listType() const {
    return node_->type == CMARK_NODE_LIST && node_->as.list.list_type == CMARK_ORDERED_LIST
               ? ListType::ordered
               : ListType::bullet;
}

int MarkdownNode::listStart() const {
    return node_->type == CMARK_NODE_LIST ? node_->as.list.start : 0;
}

bool MarkdownNode::isTightList() const {
    return node_->type == CMARK_NODE_LIST && node_->as.list.tight;
}

std::optional<bool> MarkdownNode::taskChecked() const {
    if (node_->type != CMARK_NODE_ITEM || !typeIs(node_, "tasklist")) return std::nullopt;
    return cmark_gfm_extensions_get_tasklist_item_checked(node_);
}

std::string_view MarkdownNode::destination() const {
    if (node_->type != CMARK_NODE_LINK && node_->type != CMARK_NODE_IMAGE) return {};
    return textOf(node_->as.link.url);
}

std::string_view MarkdownNode::title() const {
    if (node_->type != CMARK_NODE_LINK && node_->type != CMARK_NODE_IMAGE) return {};
    return textOf(node_->as.link.title);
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
