#include "Shared/Highlighter.hpp"

#include <array>

#include "Platform/Unicode.hpp"
#include "Shared/HTMLRenderer.hpp"

namespace tolva {

namespace {

constexpr std::string_view keyword = "k";
constexpr std::string_view string = "s";
constexpr std::string_view comment = "c";
constexpr std::string_view number = "n";
constexpr std::string_view function = "f";
constexpr std::string_view type = "t";
constexpr std::string_view unclassed;

// Stands for a character that is more than one code unit: equal to no ASCII character.
constexpr char32_t compound = 0x110000;

// The code as an array of user-perceived characters (CR LF is one): character k starts at
// offset(k) in UTF-16 units, and offset(size()) is the length of the text.
class CharacterArray {
public:
    explicit CharacterArray(std::u16string_view text) : text_(text) {
        bounds_.reserve(text.size() + 1);
        unicode::Characters walker(text);
        for (std::size_t at = 0; at < text.size(); at = walker.next(at)) bounds_.push_back(at);
        bounds_.push_back(text.size());
    }

    std::size_t size() const { return bounds_.size() - 1; }
    std::size_t offset(std::size_t k) const { return bounds_[k]; }
    std::u16string_view text(std::size_t a, std::size_t b) const {
        return text_.substr(bounds_[a], bounds_[b] - bounds_[a]);
    }
    // The character's code unit when it is a single one, else `compound`.
    char32_t unit(std::size_t k) const {
        return bounds_[k + 1] - bounds_[k] == 1 ? text_[bounds_[k]] : compound;
    }
    bool is(std::size_t k, char16_t c) const { return unit(k) == c; }
    // Letter, numeric and upper-case are judged on the character's first code point.
    char32_t first(std::size_t k) const { return unicode::codePointAt(text_, bounds_[k]); }
    bool isLetter(std::size_t k) const { return unicode::isLetter(first(k)); }
    bool isNumber(std::size_t k) const { return unicode::isNumber(first(k)); }
    bool isWordPart(std::size_t k) const { return isLetter(k) || isNumber(k) || is(k, u'_'); }

private:
    std::u16string_view text_;
    std::vector<std::size_t> bounds_;
};

bool isKeyword(const Highlighter::Spec& spec, std::u16string_view word, std::string& scratch) {
    if (spec.caseInsensitive) {
        scratch = unicode::toUTF8(unicode::lowercased(word));
    } else {
        scratch.clear();
        for (char16_t c : word) {
            if (c >= 0x80) {
                scratch = unicode::toUTF8(word);
                break;
            }
            scratch.push_back(static_cast<char>(c));
        }
    }
    return spec.keywords.find(std::string_view(scratch)) != spec.keywords.end();
}

// One forward scan. At each character the first rule that applies makes one run up to some later
// character, and scanning goes on there; `emit(cls, a, b)` is called once per run, in order, and
// the runs cover the text without gaps. Every rule only moves forward and each character belongs to
// one run, so the scan is linear in the length of the text.
template <typename Emit>
void scan(const CharacterArray& chars, const Highlighter::Spec& spec, Emit&& emit) {
    const std::size_t n = chars.size();
    std::array<bool, 128> quote{};
    for (char16_t q : spec.quotes) {
        if (q < 0x80) quote[q] = true;
    }
    auto isQuote = [&](std::size_t k) {
        const char32_t u = chars.unit(k);
        return u < 0x80 && quote[u];
    };
    // Whether the delimiter's characters stand at `at`; never for an empty one or one that does
    // not fit before the end.
    auto starts = [&](std::u16string_view delimiter, std::size_t at) {
        if (delimiter.empty() || delimiter.size() > n - at) return false;
        for (std::size_t d = 0; d < delimiter.size(); ++d) {
            if (!chars.is(at + d, delimiter[d])) return false;
        }
        return true;
    };
    auto lineCommentAt = [&](std::size_t at) {
        for (const std::u16string& prefix : spec.line) {
            if (starts(prefix, at)) return true;
        }
        return false;
    };
    // The first line feed at or after `at`, or the end. A CR LF pair is a character of its own and
    // not a line feed.
    auto lineEnd = [&](std::size_t at) {
        while (at < n && !chars.is(at, u'\n')) ++at;
        return at;
    };
    std::string scratch;

    std::size_t i = 0;
    while (i < n) {
        // Line comment: up to the line feed, which is not part of it.
        if (lineCommentAt(i)) {
            const std::size_t j = lineEnd(i);
            emit(comment, i, j);
            i = j;
            continue;
        }

        // Block comment: up to just after the first closer, or to the end when there is none.
        if (spec.block && starts(spec.block->open, i)) {
            std::size_t j = i + spec.block->open.size();
            while (j < n && !starts(spec.block->close, j)) ++j;
            j = j < n ? j + spec.block->close.size() : n;
            emit(comment, i, j);
            i = j;
            continue;
        }

        // Triple-quoted string: up to just after the same three quotes; backslashes do nothing.
        if (spec.tripleQuotes && n - i >= 3) {
            const char32_t q = chars.unit(i);
            if ((q == u'"' || q == u'\'') && chars.unit(i + 1) == q && chars.unit(i + 2) == q) {
                std::size_t j = i + 3;
                while (j + 2 < n && !(chars.unit(j) == q && chars.unit(j + 1) == q &&
                                      chars.unit(j + 2) == q)) {
                    ++j;
                }
                j = j + 2 < n ? j + 3 : n;
                emit(string, i, j);
                i = j;
                continue;
            }
        }

        // Quoted string: closed by the same quote; a backslash takes the next character with it,
        // whatever it is; a line feed ends it unless the quote is a backtick.
        if (isQuote(i)) {
            const char32_t q = chars.unit(i);
            std::size_t j = i + 1;
            while (j < n) {
                const char32_t c = chars.unit(j);
                if (c == q) {
                    ++j;
                    break;
                }
                if (c == u'\\') {
                    j = std::min(j + 2, n);
                    continue;
                }
                if (c == u'\n' && q != u'`') break;
                ++j;
            }
            std::string_view cls = string;
            if (spec.jsonKeys && j < n) {
                std::size_t after = j;
                while (after < n && (chars.is(after, u' ') || chars.is(after, u'\t'))) ++after;
                if (after < n && chars.is(after, u':')) cls = type;
            }
            emit(cls, i, j);
            i = j;
            continue;
        }

        // Number: a numeric character not glued to a word before it, then letters, digits, "_"
        // and every "." directly followed by a digit (hex prefixes, exponents, unit suffixes).
        if (chars.isNumber(i) && (i == 0 || !chars.isWordPart(i - 1))) {
            std::size_t j = i + 1;
            while (j < n) {
                if (chars.isWordPart(j)) {
                    ++j;
                } else if (chars.is(j, u'.') && j + 1 < n && chars.isNumber(j + 1)) {
                    j += 2;
                } else {
                    break;
                }
            }
            emit(number, i, j);
            i = j;
            continue;
        }

        // Dollar variable: "$" with the letters, digits, "_" and braces after it.
        if (spec.dollarVars && chars.is(i, u'$')) {
            std::size_t j = i + 1;
            while (j < n && (chars.isWordPart(j) || chars.is(j, u'{') || chars.is(j, u'}'))) ++j;
            emit(type, i, j);
            i = j;
            continue;
        }

        // Identifier: a keyword, else a function name when "(" follows at once, else a type when
        // the language has them and the word is capitalised and longer than one character.
        if (chars.isLetter(i) || chars.is(i, u'_')) {
            std::size_t j = i + 1;
            while (j < n && chars.isWordPart(j)) ++j;
            std::string_view cls = unclassed;
            if (isKeyword(spec, chars.text(i, j), scratch)) {
                cls = keyword;
            } else if (j < n && chars.is(j, u'(')) {
                cls = function;
            } else if (spec.types && j - i > 1 && unicode::isUppercase(chars.first(i))) {
                cls = type;
            }
            emit(cls, i, j);
            i = j;
            continue;
        }

        // Plain text: this character and the following ones up to where another rule could
        // start. "$" stops the run even where it starts nothing.
        std::size_t j = i + 1;
        while (j < n && !chars.isWordPart(j) && !isQuote(j) && !chars.is(j, u'$') &&
               !lineCommentAt(j) && !(spec.block && starts(spec.block->open, j))) {
            ++j;
        }
        emit(unclassed, i, j);
        i = j;
    }
}

// Appends the run escaped, as UTF-8.
void appendRun(std::string& out, std::string& scratch, std::u16string_view run) {
    scratch.clear();
    for (char16_t c : run) {
        if (c >= 0x80) {
            scratch = unicode::toUTF8(run);
            break;
        }
        scratch.push_back(static_cast<char>(c));
    }
    HTMLRenderer::appendEscaped(out, scratch);
}

}  // namespace

std::string Highlighter::html(std::u16string_view code, std::u16string_view lang) {
    const Spec* rules = spec(unicode::lowercased(lang));
    if (!rules) return HTMLRenderer::escape(unicode::toUTF8(code));
    const CharacterArray chars(code);
    std::string out;
    out.reserve(code.size() + code.size() / 2);
    std::string scratch;
    scan(chars, *rules, [&](std::string_view cls, std::size_t a, std::size_t b) {
        if (cls.empty()) {
            appendRun(out, scratch, chars.text(a, b));
            return;
        }
        out.append("<span class=\"").append(cls).append("\">");
        appendRun(out, scratch, chars.text(a, b));
        out.append("</span>");
    });
    return out;
}

std::vector<Highlighter::Token> Highlighter::tokens(std::u16string_view code,
                                                    std::u16string_view lang) {
    const Spec* rules = spec(unicode::lowercased(lang));
    if (!rules) return {};
    const CharacterArray chars(code);
    std::vector<Token> out;
    scan(chars, *rules, [&](std::string_view cls, std::size_t a, std::size_t b) {
        if (cls.empty()) return;
        out.push_back({cls, {chars.offset(a), chars.offset(b) - chars.offset(a)}});
    });
    return out;
}

}  // namespace tolva
