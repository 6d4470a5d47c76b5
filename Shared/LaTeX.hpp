#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolva {

// Converts the TeX source of one formula into one Presentation MathML `math` element. Covers the
// everyday subset of TeX math; a command it does not know becomes an upright identifier of its
// name, so nothing is ever rejected and every result is well-formed XML.
struct LaTeX {
    // One atom: its MathML, whether scripts go below and above it rather than beside it, and
    // markup that follows the scripted atom (the function-application operator after a named
    // function, so that a script attaches to the name alone).
    struct Atom {
        Atom() = default;
        Atom(std::string text, bool limits = false) : text(std::move(text)), limits(limits) {}

        std::string text;
        bool limits = false;
        std::string after;
    };

    // Recursive-descent parser over the tokens of one formula; writes MathML text directly.
    class Parser {
      public:
        explicit Parser(const std::vector<std::string>& tokens) : tokens_(tokens) {}

        bool atEnd() const { return pos_ >= tokens_.size(); }
        void skipSpaces();

        std::string scripted();                          // one atom with its scripts and primes
        Atom atom();                                     // one atom
        std::string arg();                               // one argument of a command
        std::string group();                             // the contents of a braced group
        std::string rawGroup();                          // raw text of a group or of one token
        std::string delim();                             // one fence after \left or \right
        std::string environment(std::string_view name);  // the body of \begin{name} ... \end

      private:
        const std::string* peek() const { return atEnd() ? nullptr : &tokens_[pos_]; }
        bool continuesNumber(std::size_t at) const;  // whether a number goes on at `at`
        Atom command(const std::string& token);      // an atom that begins with a backslash
        std::string fenced();
        std::string root();

        const std::vector<std::string>& tokens_;
        std::size_t pos_ = 0;
        int depth_ = 0;    // open braced groups, fence bodies and environments
        int chained_ = 0;  // open braceless arguments and root indices
        // The next atom is a braceless argument, which takes a single character of a number.
        bool braceless_ = false;
        // Where the rest of a number cut by a braceless argument begins; an atom starting
        // there is a number even when it begins with its decimal point.
        std::size_t numberRest_ = static_cast<std::size_t>(-1);
    };

    // Splits TeX source (UTF-8) into tokens: commands (backslash and letters), control symbols
    // (backslash and one other character), one space token per run of white space, and single
    // user-perceived characters. A backslash at the very end is dropped.
    static std::vector<std::string> tokenize(std::string_view tex);

    // The `math` element of a formula (UTF-8 in and out); display gives display="block". Reads
    // at most the first 4000 user-perceived characters of the source.
    static std::string mathML(std::string_view tex, bool display);

    // Symbol tables, built once on first use.
    using Table = std::unordered_map<std::string_view, std::string_view>;
    struct BigOperator {
        std::string_view symbol;
        bool limits;
    };
    static const Table& greek();  // command -> identifier character
    static const Table& ops();    // command -> operator character (also the fence table)
    static const std::unordered_map<std::string_view, BigOperator>& bigOps();
    static const std::unordered_map<std::string_view, bool>& funcs();  // name -> limits
    static const Table& spaces();                                      // command -> mspace width
    static const Table& accents();     // command -> accent character
    static const Table& variants();    // command -> mathvariant value
    static const Table& blackboard();  // letter -> double-struck character
};

}  // namespace tolva
