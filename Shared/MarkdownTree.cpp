#include "Shared/MarkdownTree.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
// Nodes are read through their record, which the parser's own node header describes: the
// library's getters copy every text they return into new memory.
#include <cmark-gfm/node.h>
// A parser's unread last line and its link reference definitions are read from its record.
#include <cmark-gfm/parser.h>
#include <cmark-gfm/references.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/ParallelRuns.hpp"
#include "Shared/InlineCharacters.hpp"
#include "Shared/MarkdownWalk.hpp"
#include "Shared/ParseArena.hpp"
#include "Shared/ParseSplit.hpp"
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

// Every node lives in its tree's arena, which frees them all at once. Only a text that a
// library call copied after the parse lives on the heap, and then the nodes are walked to
// return it.
void freeNodes(cmark_node* root) {
    if (root && ParseArena::heapBlocksInUse() > 0) cmark_node_free(root);
}

// A link reference definition as the parser keeps it: the label normalized (case folded,
// blanks collapsed), the destination and title cleaned.
struct Definition {
    std::string label;
    std::string url;
    std::string title;
};

// One parser's reading of a text, or of one piece of a longer one.
struct Piece {
    std::unique_ptr<ParseArena> arena;
    cmark_node* root = nullptr;
    std::size_t filledCells = 0;          // table cells the bounds counted as filled in
    std::vector<Definition> definitions;  // the piece's own, in the order of the text

    Piece() = default;
    Piece(Piece&& other) noexcept
        : arena(std::move(other.arena)),
          root(std::exchange(other.root, nullptr)),
          filledCells(other.filledCells),
          definitions(std::move(other.definitions)) {}
    Piece& operator=(Piece&& other) noexcept {
        freeNodes(std::exchange(root, other.root));
        other.root = nullptr;
        arena = std::move(other.arena);
        filledCells = other.filledCells;
        definitions = std::move(other.definitions);
        return *this;
    }
    ~Piece() { freeNodes(root); }
};

unsigned char* copyOf(cmark_mem* mem, std::string_view text) {
    auto* copy = static_cast<unsigned char*>(mem->calloc(text.size() + 1, 1));
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

cmark_chunk chunkOf(cmark_mem* mem, std::string_view text) {
    if (text.empty()) return cmark_chunk{nullptr, 0, 0};
    return cmark_chunk{copyOf(mem, text), static_cast<bufsize_t>(text.size()), 1};
}

// Puts definitions made elsewhere in the document into the parser's map before it reads its
// text, as the parser itself enters them: of several definitions of one label it takes the
// one entered first, so these, entered first, stand for definitions earlier in the document.
void enterDefinitions(cmark_parser* parser, const std::vector<const Definition*>& definitions) {
    cmark_map* map = parser->refmap;
    for (const Definition* definition : definitions) {
        auto* reference =
            static_cast<cmark_reference*>(parser->mem->calloc(1, sizeof(cmark_reference)));
        reference->entry.label = copyOf(parser->mem, definition->label);
        reference->url = chunkOf(parser->mem, definition->url);
        reference->title = chunkOf(parser->mem, definition->title);
        reference->entry.age = map->size;
        reference->entry.next = map->refs;
        map->refs = &reference->entry;
        ++map->size;
    }
}

// The definitions the parser found in its own text (entered after the first `entered`), in
// the order of the text.
std::vector<Definition> ownDefinitions(cmark_parser* parser, std::size_t entered) {
    std::vector<std::pair<unsigned, Definition>> found;
    for (cmark_map_entry* entry = parser->refmap->refs; entry; entry = entry->next) {
        if (entry->age < entered) continue;
        const auto* reference = reinterpret_cast<const cmark_reference*>(entry);
        found.emplace_back(entry->age, Definition{reinterpret_cast<const char*>(entry->label),
                                                  std::string(textOf(reference->url)),
                                                  std::string(textOf(reference->title))});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Definition> definitions;
    definitions.reserve(found.size());
    for (auto& [age, definition] : found) definitions.push_back(std::move(definition));
    return definitions;
}

// Parses `utf8` whose first line is line `firstLine` of the document, knowing `elsewhere`, the
// link reference definitions made in the rest of the document.
Piece parsePiece(std::string_view utf8, int firstLine,
                 const std::vector<const Definition*>& elsewhere = {}) {
    Piece piece;
    piece.arena = std::make_unique<ParseArena>();
    const ParseArena::Scope serving(*piece.arena);
    cmark_parser* parser = cmark_parser_new_with_mem(
        CMARK_OPT_SMART | CMARK_OPT_SOURCEPOS | tableSpanOption, ParseArena::memory());
    // The table extension goes in with the bounds that keep every table linear.
    cmark_parser_attach_syntax_extension(parser, TableGuard::extension());
    for (const char* name : {"strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, extension);
        }
    }
    // The parser numbers lines from its count of the lines before, which only the first line
    // of a document reads (for a byte order mark); the other pieces start with a letter.
    parser->line_number = firstLine - 1;
    enterDefinitions(parser, elsewhere);
    const TableGuard::Scope tables;
    cmark_parser_feed(parser, utf8.data(), utf8.size());
    // A last line without its line end is ended: the parser ends every line it reads with
    // one, so the tree is the same, and the parser has read every block before it finishes.
    if (parser->linebuf.size > 0) cmark_parser_feed(parser, "\n", 1);
    {
        const InlineCharacters::Reading reading(
            parser, [&] { piece.definitions = ownDefinitions(parser, elsewhere.size()); });
        piece.root = cmark_parser_finish(parser);
    }
    piece.filledCells = tables.filledCells();
    cmark_parser_free(parser);
    return piece;
}

// Whether the last block of a piece ending at line `lastLine` runs on to its end: a fenced
// code block or an HTML block that no closing line ended, which the next piece would continue.
bool endsOpen(const Piece& piece, int lastLine) {
    const cmark_node* last = piece.root ? piece.root->last_child : nullptr;
    if (!last) return false;
    const bool runsOn = (last->type == CMARK_NODE_CODE_BLOCK && last->as.code.fenced) ||
                        last->type == CMARK_NODE_HTML_BLOCK;
    return runsOn && last->end_line >= lastLine;
}

// Texts of this size and more are read in pieces on several threads.
constexpr std::size_t piecewiseFrom = std::size_t{256} << 10;
constexpr std::size_t bytesPerPiece = std::size_t{128} << 10;
constexpr std::size_t mostPieces = 8;

std::size_t pieceCount(std::size_t bytes) {
    if (bytes < piecewiseFrom) return 1;
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    return std::min({threads, bytes / bytesPerPiece, mostPieces});
}

// The text read in pieces where it can be cut, each piece on its own thread; pieces whose last
// block runs on are read again together with the next. The pieces' trees, joined in order, are
// the tree of the whole text.
std::vector<Piece> parseInPieces(std::string_view utf8) {
    std::vector<std::size_t> starts = ParseSplit::cuts(utf8, pieceCount(utf8.size()));
    starts.insert(starts.begin(), 0);
    std::vector<Piece> pieces(starts.size());
    if (pieces.size() == 1) {
        pieces.front() = parsePiece(utf8, 1);
        return pieces;
    }
    const auto textOf = [&](std::size_t i, std::size_t last) {
        const std::size_t end = last + 1 < starts.size() ? starts[last + 1] : utf8.size();
        return utf8.substr(starts[i], end - starts[i]);
    };
    std::vector<int> firstLines(starts.size(), 1);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        firstLines[i] = firstLines[i - 1] + ParseSplit::lineCount(textOf(i - 1, i - 1));
    }
    runInParallel(pieces.size(),
                  [&](std::size_t i) { pieces[i] = parsePiece(textOf(i, i), firstLines[i]); });
    for (std::size_t i = 0; i + 1 < pieces.size();) {
        if (!endsOpen(pieces[i], firstLines[i + 1] - 1)) {
            ++i;
            continue;
        }
        pieces[i] = parsePiece(textOf(i, i + 1), firstLines[i]);
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        firstLines.erase(firstLines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    // The bounds on filled-in table cells count for the whole document: past them the pieces
    // may have read tables that the whole text does not have.
    const std::size_t filled = std::accumulate(
        pieces.begin(), pieces.end(), std::size_t{0},
        [](std::size_t sum, const Piece& piece) { return sum + piece.filledCells; });
    if (filled > TableGuard::maxFilledCells) {
        pieces.resize(1);
        pieces.front() = parsePiece(utf8, 1);
        return pieces;
    }
    // A link reference definition counts for the whole document: where pieces define any, each
    // piece that may refer to one is read again knowing the first definition of every label
    // that the other pieces make. Definitions shape no block, so the pieces' blocks stay.
    std::vector<std::vector<Definition>> definitions(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        definitions[i] = std::move(pieces[i].definitions);
    std::unordered_map<std::string_view, std::size_t> definedIn;
    std::vector<std::pair<std::size_t, const Definition*>> firstDefinitions;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (const Definition& definition : definitions[i]) {
            if (definedIn.emplace(definition.label, i).second) {
                firstDefinitions.emplace_back(i, &definition);
            }
        }
    }
    if (firstDefinitions.empty()) return pieces;
    const auto readAgain = [&](std::size_t i) {
        if (textOf(i, i).find('[') == std::string_view::npos) return;
        std::vector<const Definition*> elsewhere;
        elsewhere.reserve(firstDefinitions.size());
        for (const auto& [piece, definition] : firstDefinitions) {
            if (piece != i) elsewhere.push_back(definition);
        }
        if (elsewhere.empty()) return;
        pieces[i] = Piece();  // its memory serves the new reading
        pieces[i] = parsePiece(textOf(i, i), firstLines[i], elsewhere);
    };
    runInParallel(pieces.size(), readAgain);
    return pieces;
}

// Moves the blocks of the document `from` to the end of the document `into`, and with them
// the end of `into`.
void join(cmark_node* into, cmark_node* from) {
    into->end_line = from->end_line;
    into->end_column = from->end_column;
    if (!from->first_child) return;
    for (cmark_node* child = from->first_child; child; child = child->next) child->parent = into;
    if (into->last_child) {
        into->last_child->next = from->first_child;
        from->first_child->prev = into->last_child;
    } else {
        into->first_child = from->first_child;
    }
    into->last_child = from->last_child;
    from->first_child = from->last_child = nullptr;
}

}  // namespace

MarkdownTree MarkdownTree::parse(std::string_view utf8) {
    registerExtensions();
    std::vector<Piece> pieces = parseInPieces(utf8);
    Piece& first = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        join(first.root, pieces[i].root);
        first.arena->adopt(*pieces[i].arena);
    }
    return MarkdownTree(std::move(first.arena), std::exchange(first.root, nullptr));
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

void MarkdownTree::Deleter::operator()(cmark_node* node) const { freeNodes(node); }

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
