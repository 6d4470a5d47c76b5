#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Platform/TextRange.hpp"
#include "Shared/TokenClass.hpp"

namespace tolva {

// Colours the code of fenced code blocks by one forward scan over user-perceived characters,
// driven by a small table of rules per language: keywords, comment delimiters, string quotes and
// a few switches. No regular expressions, no grammar, no state kept between calls. The same scan
// feeds both outputs, so the spans of `html` are exactly the ranges of `tokens`.
//
// Token classes are TokenClass; their class names ("k", "s", "c", "n", "f", "t") and colours are
// in TokenStyle.
struct Highlighter {
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const {
            return std::hash<std::string_view>{}(word);
        }
    };
    // A set of words (UTF-8) that can be searched with a string_view.
    using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;

    // One language's rules.
    struct Spec {
        struct Delimiters {
            std::u16string open;
            std::u16string close;
        };
        WordSet keywords = {};                  // the words classed keyword
        std::vector<std::u16string> line = {};  // line-comment prefixes, tried in order
        std::optional<Delimiters> block = {};   // block-comment delimiters, not nested
        std::u16string quotes = {};    // each unit is a character that opens and closes a string
        bool tripleQuotes = false;     // """ or ''' open a string closed by the same three
        bool dollarVars = false;       // "$" starts a variable
        bool caseInsensitive = false;  // words are looked up in `keywords` lower-cased
        bool jsonKeys = false;         // a string followed by a colon is a key (type)
        bool types = false;            // a capitalised word of two or more characters is a type
    };
    // Comment delimiters are ASCII: each code unit is one character.

    struct Token {
        TokenClass cls;
        TextRange range;  // UTF-16 code units from the start of the code
        friend bool operator==(const Token&, const Token&) = default;
    };

    // HTML of the code (UTF-8): each classed run becomes <span class="X">escaped text</span>,
    // every other run its escaped text. A language without rules gives the code escaped.
    static std::string html(std::u16string_view code, std::u16string_view lang);
    // The classed runs of the code, in text order, never empty, never overlapping. A language
    // without rules gives none.
    static std::vector<Token> tokens(std::u16string_view code, std::u16string_view lang);

    // The large keyword sets, built once per process.
    static const WordSet& cLike();
    static const WordSet& python();
    static const WordSet& shell();
    static const WordSet& ruby();
    static const WordSet& sql();

  private:
    // The rules for a lower-cased language name, or none. The table lives with the word lists.
    static const Spec* spec(std::u16string_view name);
    // A space-separated list as a set of words; empty pieces are dropped.
    static WordSet words(std::string_view list);
};

}  // namespace tolva
