#include "Shared/InlineCharacters.hpp"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
// The root of a parser being finished is read from its record.
#include <cmark-gfm/parser.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace tolva {

namespace {

std::mutex lock;
std::condition_variable changed;
int reading = 0;   // parses reading inline text
int clearing = 0;  // parses done reading, about to clear the table or clearing it

thread_local InlineCharacters::Reading* current = nullptr;

// The parser asks every node whether it holds inline text, in document order, as it reads the
// inline text of each block. A marker node appended to the document is asked last: by then the
// parse has read all its inline text, and the next thing it does is clear the table.
int askedLast(cmark_syntax_extension*, cmark_node*) {
    if (current) current->done();
    return 0;
}

cmark_syntax_extension* markerExtension() {
    static cmark_syntax_extension* extension = [] {
        cmark_syntax_extension* made = cmark_syntax_extension_new("tolva-inline-marker");
        if (!made) std::abort();
        cmark_syntax_extension_set_contains_inlines_func(made, askedLast);
        return made;
    }();
    return extension;
}

}  // namespace

InlineCharacters::Reading::Reading(cmark_parser* parser, std::function<void()> whenRead)
    : marker_(cmark_node_new_with_mem(CMARK_NODE_CUSTOM_BLOCK, parser->mem)),
      whenRead_(std::move(whenRead)),
      previous_(current) {
    cmark_node_set_syntax_extension(marker_, markerExtension());
    cmark_node_append_child(parser->root, marker_);
    std::unique_lock held(lock);
    changed.wait(held, [] { return clearing == 0; });
    ++reading;
    current = this;
}

InlineCharacters::Reading::~Reading() {
    current = previous_;
    cmark_node_unlink(marker_);
    cmark_node_free(marker_);
    const std::lock_guard held(lock);
    if (done_) {
        --clearing;
    } else {
        --reading;  // the parser never asked the marker: nobody waits on this parse now
    }
    changed.notify_all();
}

void InlineCharacters::Reading::done() {
    if (done_) return;
    done_ = true;
    if (whenRead_) whenRead_();
    std::unique_lock held(lock);
    --reading;
    ++clearing;
    changed.notify_all();
    changed.wait(held, [] { return reading == 0; });
}

}  // namespace tolva
