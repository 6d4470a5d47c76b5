#include "Shared/MarkdownWalk.hpp"

namespace tolva {

bool MarkdownWalk::next() {
    if (!started_) {
        started_ = true;
        node_ = root_;
        event_ = Event::enter;
        return static_cast<bool>(node_);
    }
    if (!node_) return false;
    const bool skip = skip_;
    skip_ = false;
    if (event_ == Event::enter && !node_.isLeaf()) {
        if (!skip) {
            if (const MarkdownNode child = node_.firstChild()) {
                node_ = child;
                return true;
            }
        }
        event_ = Event::exit;
        return true;
    }
    // Done with this node (a leaf entered or a container left): its next sibling, else the
    // exit of its parent, which is a container.
    if (node_ == root_) {
        node_ = MarkdownNode();
        return false;
    }
    if (const MarkdownNode sibling = node_.next()) {
        node_ = sibling;
        event_ = Event::enter;
        return true;
    }
    node_ = node_.parent();
    event_ = Event::exit;
    return static_cast<bool>(node_);
}

}  // namespace tolva
