#pragma once

#include <cmark-gfm.h>

#include <cstdint>

#include "Shared/MarkdownTree.hpp"

namespace tolva {

// The one walk over a subtree, in pre-order and without recursion, in the manner of cmark's
// own iterator: every node is entered before its children; a node that can hold children
// (every kind but the leaves, see MarkdownNode::isLeaf) is exited after them, even when it has
// none. The walk follows the tree's own links and keeps no stack, so no depth of nesting costs
// it memory or stack. The tree must not change while it is walked.
//
//     for (MarkdownWalk walk(root); walk.next();) {
//         if (walk.entering() && walk.node().kind() == MarkdownKind::image) walk.skipChildren();
//     }
class MarkdownWalk {
  public:
    enum class Event : std::uint8_t { enter, exit };

    explicit MarkdownWalk(MarkdownNode root) : root_(root) {}

    // Moves to the next step; false once the walk has left the root (the root's entry is the
    // first step, its exit the last). Inline and on the parser's nodes directly: this is the
    // walk of every tree, on the page's and the editor's hot paths.
    bool next() {
        if (!started_) {
            started_ = true;
            node_ = root_;
            event_ = Event::enter;
            return static_cast<bool>(node_);
        }
        cmark_node* node = node_.raw();
        if (!node) return false;
        const bool skip = skip_;
        skip_ = false;
        if (event_ == Event::enter) {
            // A node with a child is a container; one without is left only when it is one.
            if (cmark_node* child = skip ? nullptr : cmark_node_first_child(node)) {
                node_ = MarkdownNode(child);
                return true;
            }
            if (!isLeaf(node)) {
                event_ = Event::exit;
                return true;
            }
        }
        // Done with this node (a leaf entered or a container left): its next sibling, else the
        // exit of its parent, which is a container.
        if (node == root_.raw()) {
            node_ = MarkdownNode();
            return false;
        }
        if (cmark_node* sibling = cmark_node_next(node)) {
            node_ = MarkdownNode(sibling);
            event_ = Event::enter;
            return true;
        }
        node_ = MarkdownNode(cmark_node_parent(node));
        event_ = Event::exit;
        return static_cast<bool>(node_);
    }

    MarkdownNode node() const { return node_; }
    Event event() const { return event_; }
    bool entering() const { return event_ == Event::enter; }

    // Right after entering a node: its children are passed over, so a container's exit is
    // the next step and a leaf's following node is.
    void skipChildren() { skip_ = true; }

  private:
    friend class MarkdownNode;

    // The kinds that never hold children, told by the node's type alone.
    static bool isLeaf(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_CODE_BLOCK:
            case CMARK_NODE_HTML_BLOCK:
            case CMARK_NODE_THEMATIC_BREAK:
            case CMARK_NODE_TEXT:
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK:
            case CMARK_NODE_CODE:
            case CMARK_NODE_HTML_INLINE:
                return true;
            default:
                return false;
        }
    }

    MarkdownNode root_;
    MarkdownNode node_;
    Event event_ = Event::enter;
    bool started_ = false;
    bool skip_ = false;
};

}  // namespace tolva
