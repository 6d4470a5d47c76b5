#include "Shared/Highlighter.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Platform/Unicode.hpp"
#include "Shared/HTMLEscaping.hpp"

namespace tolva {

namespace {

// A run of the scan: one of the token classes, or plain text.
using RunClass = std::optional<TokenClass>;
constexpr RunClass keyword = TokenClass::keyword;
constexpr RunClass string = TokenClass::string;
constexpr RunClass comment = TokenClass::comment;
constexpr RunClass number = TokenClass::number;
constexpr RunClass function = TokenClass::function;
constexpr RunClass type = TokenClass::type;
constexpr RunClass unclassed;

// What the scanner asks of a character, in one byte per UTF-16 unit. An ASCII character that is a
// code unit of its own is that unit. Any other character (a CR LF pair among them) starts with
// `other` and goes on with `continuation` units, all carrying the letter, numeric and upper-case
// properties of its first code point. So no unit inside a longer character equals an ASCII
// character, and the unit before a character tells the properties of the character before it.
constexpr std::uint8_t other = 0x80;
constexpr std::uint8_t continuation = 0xC0;
constexpr std::uint8_t letter = 0x01;
constexpr std::uint8_t numeric = 0x02;
constexpr std::uint8_t upper = 0x04;

constexpr std::array<std::uint8_t, 128> asciiProperties = [] {
    std::array<std::uint8_t, 128> table{};
    for (char c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = letter;
    for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = letter | upper;
    for (char c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = numeric;
    return table;
}();

// The code as user-perceived characters (extended grapheme clusters, so CR LF is one), indexed by
// UTF-16 unit: positions are the units where characters start, so ranges come out in UTF-16 units
// without a table of offsets.
class CharacterKinds {
  public:
    explicit CharacterKinds(std::u16string_view text) : kinds_(text.size()) {
        unicode::Characters walker(text);
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t next = walker.next(at);
            if (next == at + 1 && text[at] < other) {
                kinds_[at] = static_cast<std::uint8_t>(text[at]);
            } else {
                const char32_t c = unicode::codePointAt(text, at);
                const std::uint8_t properties = (unicode::isLetter(c) ? letter : 0) |
                                                (unicode::isNumber(c) ? numeric : 0) |
                                                (unicode::isUppercase(c) ? upper : 0);
                kinds_[at] = other | properties;
                for (std::size_t unit = at + 1; unit < next; ++unit) {
                    kinds_[unit] = continuation | properties;
                }
            }
            at = next;
        }
    }

    std::size_t size() const { return kinds_.size(); }
    const std::uint8_t* data() const { return kinds_.data(); }
    // The ASCII character at a unit, or a value of `other` and above.
    std::uint8_t kind(std::size_t unit) const { return kinds_[unit]; }
    bool is(std::size_t unit, char c) const { return kinds_[unit] == static_cast<std::uint8_t>(c); }
    // The start of the character after the one at `at` (at < size).
    std::size_t next(std::size_t at) const {
        ++at;
        while (at < kinds_.size() && kinds_[at] >= continuation) ++at;
        return at;
    }
    std::uint8_t properties(std::size_t unit) const {
        const std::uint8_t kind = kinds_[unit];
        return kind < other ? asciiProperties[kind] : kind & (letter | numeric | upper);
    }
    bool isLetter(std::size_t unit) const { return properties(unit) & letter; }
    bool isNumber(std::size_t unit) const { return properties(unit) & numeric; }
    bool isUppercase(std::size_t unit) const { return properties(unit) & upper; }
    bool isWordPart(std::size_t unit) const {
        return (properties(unit) & (letter | numeric)) || is(unit, '_');
    }

  private:
    std::vector<std::uint8_t> kinds_;
};

// Whether the word is a keyword of the language; `scratch` holds its UTF-8 form.
bool isKeyword(const Highlighter::Spec& spec, std::u16string_view word, std::string& scratch) {
    scratch.resize(word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t c = word[i];
        if (c >= other) {
            scratch = unicode::toUTF8(spec.caseInsensitive ? unicode::lowercased(word)
                                                           : std::u16string(word));
            break;
        }
        if (spec.caseInsensitive && c >= 'A' && c <= 'Z') c += 'a' - 'A';
        scratch[i] = static_cast<char>(c);
    }
    return spec.keywords.find(std::string_view(scratch)) != spec.keywords.end();
}

// One forward scan. At each character the first rule that applies makes one run up to a later
// character, and scanning goes on there; `emit(cls, a, b)` is called once per run, in order, with
// UTF-16 offsets, and the runs cover the text without gaps. Every rule only moves forward and each
// character belongs to one run, so the scan is linear in the length of the text.
template <typename Emit>
void scan(std::u16string_view text, const Highlighter::Spec& spec, Emit&& emit) {
    const CharacterKinds chars(text);
    const std::size_t n = chars.size();
    const std::uint8_t* kinds = chars.data();

    // ASCII characters that open a string, and those that may begin a comment delimiter.
    std::array<bool, 128> quote{};
    std::array<bool, 128> delimiterStart{};
    for (char16_t q : spec.quotes) {
        if (q < other) quote[q] = true;
    }
    for (const std::u16string& prefix : spec.line) {
        if (!prefix.empty() && prefix[0] < other) delimiterStart[prefix[0]] = true;
    }
    if (spec.block && !spec.block->open.empty() && spec.block->open[0] < other) {
        delimiterStart[spec.block->open[0]] = true;
    }
    auto isQuote = [&](std::size_t at) { return kinds[at] < other && quote[kinds[at]]; };
    // Whether the delimiter's characters stand at `at`; never for an empty one or one that does
    // not fit before the end. Delimiters are ASCII, so their units are their characters.
    auto starts = [&](std::u16string_view delimiter, std::size_t at) {
        if (delimiter.empty() || delimiter.size() > n - at) return false;
        for (std::size_t d = 0; d < delimiter.size(); ++d) {
            if (kinds[at + d] != delimiter[d]) return false;
        }
        return true;
    };
    auto lineCommentAt = [&](std::size_t at) {
        for (const std::u16string& prefix : spec.line) {
            if (starts(prefix, at)) return true;
        }
        return false;
    };
    auto blockCommentAt = [&](std::size_t at) {
        return spec.block && starts(spec.block->open, at);
    };
    // The first unit at or after `at` that is the ASCII character `c`, or the end.
    auto find = [&](char c, std::size_t at) {
        const void* found = at < n ? std::memchr(kinds + at, c, n - at) : nullptr;
        return found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - kinds)
                     : n;
    };
    std::string scratch;

    std::size_t i = 0;
    while (i < n) {
        // Line comment: up to the next line feed, which is not part of it. A CR LF pair is a
        // character of its own and not a line feed.
        if (lineCommentAt(i)) {
            const std::size_t j = find('\n', i);
            emit(comment, i, j);
            i = j;
            continue;
        }

        // Block comment: up to just after the first closer after the opener, or to the end.
        if (blockCommentAt(i)) {
            const std::u16string& close = spec.block->close;
            std::size_t j = i + spec.block->open.size();
            if (close.empty()) {
                j = n;
            } else {
                for (j = find(static_cast<char>(close[0]), j); j < n && !starts(close, j);) {
                    j = find(static_cast<char>(close[0]), j + 1);
                }
                j = j < n ? j + close.size() : n;
            }
            emit(comment, i, j);
            i = j;
            continue;
        }

        // Triple-quoted string: up to just after the same three quotes; backslashes do nothing.
        if (spec.tripleQuotes && n - i >= 3) {
            const std::uint8_t q = kinds[i];
            if ((q == '"' || q == '\'') && kinds[i + 1] == q && kinds[i + 2] == q) {
                std::size_t j = find(static_cast<char>(q), i + 3);
                while (j + 2 < n && !(kinds[j + 1] == q && kinds[j + 2] == q)) {
                    j = find(static_cast<char>(q), j + 1);
                }
                j = j + 2 < n ? j + 3 : n;
                emit(string, i, j);
                i = j;
                continue;
            }
        }

        // Quoted string: closed by the same quote; a backslash takes the next character with it,
        // whatever it is; a line feed ends it, unless the quote is a backtick.
        if (isQuote(i)) {
            const std::uint8_t q = kinds[i];
            std::size_t j = i + 1;
            while (j < n) {
                const std::uint8_t c = kinds[j];
                if (c == q) {
                    ++j;
                    break;
                }
                if (c == '\n' && q != '`') break;
                if (c == '\\' && ++j == n) break;
                j = chars.next(j);
            }
            RunClass cls = string;
            if (spec.jsonKeys && j < n) {
                std::size_t after = j;
                while (after < n && (kinds[after] == ' ' || kinds[after] == '\t')) ++after;
                if (after < n && kinds[after] == ':') cls = type;
            }
            emit(cls, i, j);
            i = j;
            continue;
        }

        // Number: a numeric character not glued to a word before it, then letters, digits, "_"
        // and every "." directly followed by a digit (hex prefixes, exponents, unit suffixes).
        if (chars.isNumber(i) && (i == 0 || !chars.isWordPart(i - 1))) {
            std::size_t j = chars.next(i);
            while (j < n) {
                if (chars.isWordPart(j)) {
                    j = chars.next(j);
                } else if (kinds[j] == '.' && j + 1 < n && chars.isNumber(j + 1)) {
                    j = chars.next(j + 1);
                } else {
                    break;
                }
            }
            emit(number, i, j);
            i = j;
            continue;
        }

        // Dollar variable: "$" with the letters, digits, "_" and braces after it.
        if (spec.dollarVars && kinds[i] == '$') {
            std::size_t j = i + 1;
            while (j < n && (chars.isWordPart(j) || kinds[j] == '{' || kinds[j] == '}')) {
                j = chars.next(j);
            }
            emit(type, i, j);
            i = j;
            continue;
        }

        // Identifier: a keyword, else a function name when "(" follows at once, else a type when
        // the language has them and the word is capitalised and longer than one character.
        if (chars.isLetter(i) || kinds[i] == '_') {
            std::size_t j = chars.next(i);
            const bool single = j == n || !chars.isWordPart(j);
            while (j < n && chars.isWordPart(j)) j = chars.next(j);
            RunClass cls = unclassed;
            if (isKeyword(spec, text.substr(i, j - i), scratch)) {
                cls = keyword;
            } else if (j < n && kinds[j] == '(') {
                cls = function;
            } else if (spec.types && !single && chars.isUppercase(i)) {
                cls = type;
            }
            emit(cls, i, j);
            i = j;
            continue;
        }

        // Plain text: this character and the following ones up to where another rule could
        // start. "$" stops the run even where it starts nothing.
        std::size_t j = chars.next(i);
        while (j < n) {
            const std::uint8_t kind = kinds[j];
            if (chars.isWordPart(j) || kind == '$' || isQuote(j)) break;
            if (kind < other && delimiterStart[kind] && (lineCommentAt(j) || blockCommentAt(j))) {
                break;
            }
            j = chars.next(j);
        }
        emit(unclassed, i, j);
        i = j;
    }
}

// Appends the run as UTF-8, escaped.
void appendEscaped(std::string& out, std::string& scratch, std::u16string_view run) {
    scratch.resize(run.size());
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (run[i] >= other) {
            scratch = unicode::toUTF8(run);
            break;
        }
        scratch[i] = static_cast<char>(run[i]);
    }
    HTMLEscaping::appendEscaped(out, scratch);
}

}  // namespace

std::string Highlighter::html(std::u16string_view code, std::u16string_view lang) {
    const Spec* rules = spec(unicode::lowercased(lang));
    if (!rules) return HTMLEscaping::escape(unicode::toUTF8(code));
    std::string out;
    out.reserve(code.size() * 2);
    std::string scratch;
    scan(code, *rules, [&](RunClass cls, std::size_t a, std::size_t b) {
        if (!cls) {
            appendEscaped(out, scratch, code.substr(a, b - a));
            return;
        }
        out.append("<span class=\"").append(className(*cls)).append("\">");
        appendEscaped(out, scratch, code.substr(a, b - a));
        out.append("</span>");
    });
    return out;
}

std::vector<Highlighter::Token> Highlighter::tokens(std::u16string_view code,
                                                    std::u16string_view lang) {
    const Spec* rules = spec(unicode::lowercased(lang));
    if (!rules) return {};
    std::vector<Token> out;
    scan(code, *rules, [&](RunClass cls, std::size_t a, std::size_t b) {
        if (cls) out.push_back({*cls, {a, b - a}});
    });
    return out;
}

}  // namespace tolva
