#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct cmark_node;

namespace tolva {

class ParseArena;

enum class MarkdownKind {
    document,
    blockQuote,
    list,
    item,
    codeBlock,
    htmlBlock,
    paragraph,
    heading,
    thematicBreak,
    table,
    tableRow,
    tableCell,
    text,
    softBreak,
    lineBreak,
    code,
    inlineHTML,
    emphasis,
    strong,
    strikethrough,
    link,
    image,
    other,  // anything this configuration never produces (custom nodes, footnotes)
};

enum class TableAlignment { none, left, center, right };
enum class ListType { bullet, ordered };

// A position in the source: 1-based line and 1-based UTF-8 byte column, as the parser counts.
struct SourcePosition {
    int line = 0;
    int column = 0;
    friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// From the first to the last character of a node, both inclusive. Soft and hard breaks have
// no range (all zero). For a code span the parser records only the content between the
// backtick runs, not the runs themselves: callers that need the whole span widen it.
struct SourceRange {
    SourcePosition start;
    SourcePosition end;
    friend bool operator==(const SourceRange&, const SourceRange&) = default;
};

// A non-owning view of one node of a parsed tree; valid while its MarkdownTree lives.
class MarkdownNode {
  public:
    class Children;

    MarkdownNode() = default;
    explicit MarkdownNode(cmark_node* node) : node_(node) {}

    explicit operator bool() const { return node_ != nullptr; }
    friend bool operator==(const MarkdownNode&, const MarkdownNode&) = default;

    MarkdownKind kind() const;
    // Whether the node is of a kind that never holds children: code block, HTML block,
    // thematic break, text, soft or hard break, code span, inline HTML.
    bool isLeaf() const;
    MarkdownNode parent() const;
    MarkdownNode firstChild() const;
    MarkdownNode lastChild() const;
    MarkdownNode next() const;
    MarkdownNode previous() const;
    Children children() const;

    SourceRange sourceRange() const;

    // Text of a text node, code span, code block, HTML block or inline HTML; empty otherwise.
    std::string_view literal() const;
    // Heading level 1...6 (0 for other nodes).
    int headingLevel() const;
    // Code block: the info text after the opening fence (empty for indented blocks).
    std::string_view fenceInfo() const;
    // Code block: the word of the info text that names the language, its first word (words are
    // separated by spaces only); empty when there is none.
    std::string_view fenceLanguage() const;
    bool isFenced() const;
    // List: its type, the start number of an ordered list, tight or loose.
    ListType listType() const;
    int listStart() const;
    bool isTightList() const;
    // Item: the task state when the item starts with a task box, else none.
    std::optional<bool> taskChecked() const;
    // Link and image: destination and title.
    std::string_view destination() const;
    std::string_view title() const;
    // Table: the alignment of each column.
    std::vector<TableAlignment> tableAlignments() const;
    // Table row: whether it is the head row.
    bool isHeaderRow() const;

    cmark_node* raw() const { return node_; }

  private:
    cmark_node* node_ = nullptr;
};

class MarkdownNode::Children {
  public:
    class iterator {
      public:
        explicit iterator(MarkdownNode node) : node_(node) {}
        MarkdownNode operator*() const { return node_; }
        iterator& operator++() {
            node_ = node_.next();
            return *this;
        }
        friend bool operator==(const iterator&, const iterator&) = default;

      private:
        MarkdownNode node_;
    };

    explicit Children(MarkdownNode parent) : parent_(parent) {}
    iterator begin() const { return iterator(parent_ ? parent_.firstChild() : MarkdownNode()); }
    iterator end() const { return iterator(MarkdownNode()); }

  private:
    MarkdownNode parent_;
};

// A parsed document. The parser is configured the same way for the page and for the editor:
// smart punctuation, source positions and table-cell spans on; the table, strikethrough and
// task-list extensions attached in that order; no others. Any text parses; parsing may run on
// many threads at once. The tree's memory is its own arena and goes with it at once.
class MarkdownTree {
  public:
    static MarkdownTree parse(std::string_view utf8);

    MarkdownTree(MarkdownTree&& other) noexcept;
    // The nodes go before the memory that holds them.
    MarkdownTree& operator=(MarkdownTree&& other) noexcept;
    ~MarkdownTree();

    MarkdownNode document() const { return MarkdownNode(root_.get()); }

  private:
    struct Deleter {
        void operator()(cmark_node* node) const;
    };
    MarkdownTree(std::unique_ptr<ParseArena> arena, cmark_node* root);

    // Declared first so that it outlives the nodes it holds.
    std::unique_ptr<ParseArena> arena_;
    std::unique_ptr<cmark_node, Deleter> root_;
};

}  // namespace tolva
