#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolva {

// Recursive-descent parser over the tokens of one formula; writes MathML text directly.
class LaTeXParser {
  public:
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

    // Splits TeX source (UTF-8) into tokens: commands (backslash and letters), control symbols
    // (backslash and one other character), one space token per run of white space, and single
    // user-perceived characters. A backslash at the very end is dropped.
    static std::vector<std::string> tokenize(std::string_view tex);
    static std::vector<std::string> tokenize(std::u16string_view tex);

    explicit LaTeXParser(const std::vector<std::string>& tokens) : tokens_(tokens) {}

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

}  // namespace tolva
