#pragma once

#include <cstddef>
#include <functional>

struct cmark_parser;
struct cmark_node;

namespace tolva {

// The inline parser stops at the characters of one table that the whole process shares: a
// parse sets its extensions' characters there ("~" for strikethrough) when it starts reading
// inline text and clears them when it is done. Left alone, a parse finishing on one thread
// takes strikethrough away from the parses still reading on others. A `Reading` around each
// parser's finish keeps the table whole: a parse that has read all its inline text waits until
// no other is still reading before the parser clears the table, and no parse starts reading
// while one is clearing.
class InlineCharacters {
  public:
    // Opens the reading of `parser`, whose text has all been fed; lasts over its finish.
    // `whenRead` runs once the parser has read every block and all inline text, while it still
    // holds what it learnt of the text (its link reference definitions, which finishing drops).
    class Reading {
      public:
        explicit Reading(cmark_parser* parser, std::function<void()> whenRead = {});
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

        // Called when the parser has read the inline text of every block.
        void done();

      private:
        cmark_node* marker_;
        std::function<void()> whenRead_;
        bool done_ = false;
        Reading* previous_;
    };
};

}  // namespace tolva
