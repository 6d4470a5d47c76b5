#pragma once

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
    // first step, its exit the last).
    bool next();

    MarkdownNode node() const { return node_; }
    Event event() const { return event_; }
    bool entering() const { return event_ == Event::enter; }

    // Right after entering a node: its children are passed over, so a container's exit is
    // the next step and a leaf's following node is.
    void skipChildren() { skip_ = true; }

  private:
    MarkdownNode root_;
    MarkdownNode node_;
    Event event_ = Event::enter;
    bool started_ = false;
    bool skip_ = false;
};

}  // namespace tolva
