#include "Shared/LaTeXParser.hpp"

#include <unicode/utf8.h>

#include <utility>

#include "Platform/Unicode.hpp"
#include "Shared/HTMLEscaping.hpp"
#include "Shared/LaTeXSymbols.hpp"

namespace tolva {

namespace {

// An atom started this deep in groups, fence bodies and environments is not parsed, and neither
// is one started inside this many braceless arguments and root indices: the rest of the formula
// is dropped and the constructs already open are closed by their callers.
constexpr int kMaxDepth = 40;
constexpr int kMaxRows = 60;
constexpr int kMaxCells = 30;
constexpr std::string_view kEmptyRow = "<mrow></mrow>";

char32_t firstCodePoint(std::string_view text) {
    if (text.empty()) return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, i, length, c);
    return static_cast<char32_t>(c);
}

bool startsNumeric(std::string_view token) {
    return !token.empty() && unicode::isNumber(firstCodePoint(token));
}

// Characters that XML does not allow in a document: the C0 controls other than tab, line feed
// and carriage return, and the noncharacters U+FFFE and U+FFFF (EF BF BE, EF BF BF).
std::size_t forbiddenXMLLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) return (c == '\t' || c == '\n' || c == '\r') ? 0 : 1;
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
        return 3;
    }
    return 0;
}

// Appends source text HTML-escaped. A character that XML forbids becomes U+FFFD, so that the
// `math` element stays well-formed XML whatever the source holds.
void appendText(std::string& out, std::string_view text) {
    std::size_t clean = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t bad = forbiddenXMLLength(text, i);
        if (bad == 0) {
            ++i;
            continue;
        }
        HTMLEscaping::appendEscaped(out, text.substr(clean, i - clean));
        out.append("\uFFFD");
        i += bad;
        clean = i;
    }
    HTMLEscaping::appendEscaped(out, text.substr(clean));
}

std::string escaped(std::string_view text) {
    std::string out;
    appendText(out, text);
    return out;
}

bool isOneOf(std::string_view token, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (token == name) return true;
    }
    return false;
}

std::string_view columnAlignment(std::string_view name) {
    if (name == "cases") return "left left";
    if (isOneOf(name, {"aligned", "align", "align*", "split", "alignedat"})) return "right left";
    return "center";
}

}  // namespace

std::vector<std::string> LaTeXParser::tokenize(std::u16string_view text) {
    using unicode::isLetter;
    unicode::Characters chars(text);
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = chars.next(i);
        const std::u16string_view c = text.substr(i, end - i);
        if (c == u"\\") {
            if (end >= text.size()) break;  // a backslash at the very end is dropped
            std::size_t stop = chars.next(end);
            if (isLetter(chars.first(end))) {
                while (stop < text.size() && isLetter(chars.first(stop))) stop = chars.next(stop);
            }
            tokens.push_back("\\" + unicode::toUTF8(text.substr(end, stop - end)));
            i = stop;
        } else if (unicode::isWhitespace(chars.first(i))) {
            if (tokens.empty() || tokens.back() != " ") tokens.emplace_back(" ");
            i = end;
        } else {
            tokens.push_back(unicode::toUTF8(c));
            i = end;
        }
    }
    return tokens;
}

std::vector<std::string> LaTeXParser::tokenize(std::string_view tex) {
    return tokenize(unicode::fromUTF8(tex));
}

void LaTeXParser::skipSpaces() {
    while (pos_ < tokens_.size() && tokens_[pos_] == " ") ++pos_;
}

std::string LaTeXParser::scripted() {
    Atom base = atom();
    std::string sub;
    std::string sup;
    std::string primes;
    bool hasSub = false;
    bool hasSup = false;
    while (!atEnd()) {
        skipSpaces();
        const std::string* t = peek();
        if (t == nullptr) break;
        if (*t == "^") {
            ++pos_;
            sup = arg();
            hasSup = true;
        } else if (*t == "_") {
            ++pos_;
            sub = arg();
            hasSub = true;
        } else if (*t == "'") {
            ++pos_;
            primes += "\u2032";
        } else {
            break;
        }
    }
    if (!primes.empty()) {
        sup = "<mrow><mo>" + primes + "</mo>" + sup + "</mrow>";
        hasSup = true;
    }
    if (!hasSub && !hasSup) return base.text + base.after;
    // A script element needs a base even where the atom wrote nothing (a stray "&", say).
    if (base.text.empty()) base.text = kEmptyRow;

    std::string_view open;
    std::string_view close;
    if (hasSub && hasSup) {
        open = base.limits ? "<munderover>" : "<msubsup>";
        close = base.limits ? "</munderover>" : "</msubsup>";
    } else if (hasSub) {
        open = base.limits ? "<munder>" : "<msub>";
        close = base.limits ? "</munder>" : "</msub>";
    } else {
        open = base.limits ? "<mover>" : "<msup>";
        close = base.limits ? "</mover>" : "</msup>";
    }
    std::string out;
    out.reserve(open.size() + base.text.size() + sub.size() + sup.size() + close.size() +
                base.after.size());
    out += open;
    out += base.text;
    if (hasSub) out += sub;
    if (hasSup) out += sup;
    out += close;
    out += base.after;
    return out;
}

bool LaTeXParser::continuesNumber(std::size_t at) const {
    if (at >= tokens_.size()) return false;
    if (startsNumeric(tokens_[at])) return true;
    // A decimal point belongs to the number only with a digit after it.
    return tokens_[at] == "." && at + 1 < tokens_.size() && startsNumeric(tokens_[at + 1]);
}

LaTeXParser::Atom LaTeXParser::atom() {
    const bool single = std::exchange(braceless_, false);
    skipSpaces();
    if (atEnd()) return {};
    if (depth_ >= kMaxDepth || chained_ >= kMaxDepth) {
        pos_ = tokens_.size();
        return {};
    }
    const std::size_t at = pos_;
    const std::string& t = tokens_[pos_++];

    if (t == "{") {
        --pos_;
        return {"<mrow>" + group() + "</mrow>"};
    }
    // Every command starts with a backslash; the other tokens are single characters.
    if (t[0] == '\\') return command(t);
    // A cell end means something only to environments, which look for it first; anywhere else
    // it is consumed silently.
    if (t == "&") return {};
    if (startsNumeric(t) || (at == numberRest_ && t == ".")) {
        std::string number = t;
        if (single) {
            // A braceless argument is one character, as in TeX: \frac12 is one half, x^23 is
            // x squared followed by 3. The rest of the number is the next atom.
            if (continuesNumber(pos_)) numberRest_ = pos_;
        } else {
            while (continuesNumber(pos_)) number += tokens_[pos_++];
        }
        return {"<mn>" + escaped(number) + "</mn>"};
    }
    if (unicode::isLetter(firstCodePoint(t))) return {"<mi>" + escaped(t) + "</mi>"};
    if (t == "-") return {"<mo>\u2212</mo>"};
    if (t == "*") return {"<mo>\u2217</mo>"};
    return {"<mo>" + escaped(t) + "</mo>"};
}

LaTeXParser::Atom LaTeXParser::command(const std::string& t) {
    if (t == "\\left") return {fenced()};
    if (isOneOf(t, {"\\frac", "\\dfrac", "\\tfrac"})) {
        std::string out = "<mfrac>";
        out += arg();
        out += arg();
        out += "</mfrac>";
        return {std::move(out)};
    }
    if (t == "\\binom") {
        std::string out = "<mrow><mo>(</mo><mfrac linethickness=\"0\">";
        out += arg();
        out += arg();
        out += "</mfrac><mo>)</mo></mrow>";
        return {std::move(out)};
    }
    if (t == "\\sqrt") return {root()};
    if (isOneOf(t, {"\\text", "\\textrm", "\\textit", "\\textbf", "\\mbox"})) {
        return {"<mtext>" + escaped(rawGroup()) + "</mtext>"};
    }
    if (t == "\\begin") {
        const std::string name = rawGroup();
        return {environment(name)};
    }
    if (t == "\\underline") return {"<munder>" + arg() + "<mo>_</mo></munder>"};
    // Row and fence ends mean something only to environments and fence bodies, which look
    // for them first; anywhere else they are consumed silently.
    if (isOneOf(t, {"\\\\", "\\end", "\\right"})) return {};

    if (auto v = LaTeXSymbols::variants().find(t); v != LaTeXSymbols::variants().end()) {
        const std::string raw = rawGroup();
        if (v->second == "double-struck") {
            if (auto b = LaTeXSymbols::blackboard().find(raw);
                b != LaTeXSymbols::blackboard().end()) {
                return {"<mi>" + std::string(b->second) + "</mi>"};
            }
        }
        return {"<mi mathvariant=\"" + std::string(v->second) + "\">" + escaped(raw) + "</mi>"};
    }
    if (auto a = LaTeXSymbols::accents().find(t); a != LaTeXSymbols::accents().end()) {
        return {"<mover accent=\"true\">" + arg() + "<mo>" + std::string(a->second) +
                "</mo></mover>"};
    }
    if (auto s = LaTeXSymbols::spaces().find(t); s != LaTeXSymbols::spaces().end()) {
        return {"<mspace width=\"" + std::string(s->second) + "\"></mspace>"};
    }
    if (auto g = LaTeXSymbols::greek().find(t); g != LaTeXSymbols::greek().end()) {
        return {"<mi>" + std::string(g->second) + "</mi>"};
    }
    if (auto b = LaTeXSymbols::bigOps().find(t); b != LaTeXSymbols::bigOps().end()) {
        return {"<mo>" + std::string(b->second.symbol) + "</mo>", b->second.limits};
    }
    if (auto o = LaTeXSymbols::ops().find(t); o != LaTeXSymbols::ops().end()) {
        return {"<mo>" + escaped(o->second) + "</mo>"};
    }
    const std::string_view name = std::string_view(t).substr(1);
    if (auto f = LaTeXSymbols::funcs().find(name); f != LaTeXSymbols::funcs().end()) {
        Atom function{"<mi mathvariant=\"normal\">" + std::string(name) + "</mi>", f->second};
        if (!f->second) function.after = "<mo>\u2061</mo>";
        return function;
    }
    return {"<mi mathvariant=\"normal\">" + escaped(name) + "</mi>"};
}

std::string LaTeXParser::arg() {
    skipSpaces();
    if (atEnd()) return std::string(kEmptyRow);
    if (tokens_[pos_] == "{") return "<mrow>" + group() + "</mrow>";
    // A braceless argument is one atom; such arguments chain (\hat\hat\hat x) without a group,
    // so they are counted against the nesting limit of their own.
    ++chained_;
    braceless_ = true;
    Atom a = atom();
    --chained_;
    // An argument that gave nothing (a stray "&", the depth cut) still fills its slot.
    if (a.text.empty()) return std::string(kEmptyRow);
    // A named function is two elements (its name and the function application); a slot that
    // takes one child gets them as one row.
    if (!a.after.empty()) return "<mrow>" + a.text + a.after + "</mrow>";
    return a.text;
}

std::string LaTeXParser::group() {
    ++pos_;  // the opening brace
    ++depth_;
    std::string out;
    while (true) {
        skipSpaces();
        if (atEnd()) break;
        if (tokens_[pos_] == "}") {
            ++pos_;
            break;
        }
        out += scripted();
    }
    --depth_;
    return out;
}

std::string LaTeXParser::rawGroup() {
    skipSpaces();
    if (atEnd()) return {};
    const std::string& first = tokens_[pos_++];
    if (first != "{") return first[0] == '\\' ? first.substr(1) : first;
    std::string out;
    int level = 0;
    while (!atEnd()) {
        const std::string& t = tokens_[pos_++];
        if (t == "{") {
            ++level;
        } else if (t == "}") {
            if (level == 0) break;
            --level;
        }
        if (t.size() > 1 && t[0] == '\\') {
            out.append(t, 1);
        } else {
            out += t;
        }
    }
    return out;
}

std::string LaTeXParser::delim() {
    if (atEnd()) return {};
    const std::string& t = tokens_[pos_++];
    if (t == ".") return {};
    // Escaped as well: the fence table holds the ampersand.
    if (auto o = LaTeXSymbols::ops().find(t); o != LaTeXSymbols::ops().end())
        return escaped(o->second);
    if (t[0] == '\\') return {};
    return escaped(t);
}

std::string LaTeXParser::fenced() {
    skipSpaces();
    const std::string open = delim();
    std::string close;
    std::string body;
    ++depth_;
    while (true) {
        skipSpaces();
        if (atEnd()) break;
        if (tokens_[pos_] == "\\right") {
            ++pos_;
            skipSpaces();
            close = delim();
            break;
        }
        body += scripted();
    }
    --depth_;
    std::string out = "<mrow>";
    if (!open.empty()) out += "<mo fence=\"true\">" + open + "</mo>";
    out += body;
    if (!close.empty()) out += "<mo fence=\"true\">" + close + "</mo>";
    out += "</mrow>";
    return out;
}

std::string LaTeXParser::root() {
    skipSpaces();
    if (atEnd() || tokens_[pos_] != "[") return "<msqrt>" + arg() + "</msqrt>";
    ++pos_;
    std::string index;
    ++chained_;
    while (true) {
        skipSpaces();
        if (atEnd()) break;
        if (tokens_[pos_] == "]") {
            ++pos_;
            break;
        }
        index += scripted();
    }
    --chained_;
    return "<mroot>" + arg() + "<mrow>" + index + "</mrow></mroot>";
}

std::string LaTeXParser::environment(std::string_view name) {
    if (name == "array" || name == "alignedat") rawGroup();  // column layout or count
    ++depth_;
    std::string rows;
    int rowCount = 0;
    std::string row;
    int cellCount = 0;
    const auto storeRow = [&] {
        if (rowCount < kMaxRows) rows += "<mtr>" + row + "</mtr>";
        ++rowCount;
        row.clear();
        cellCount = 0;
    };
    while (true) {
        std::string cell;
        while (true) {
            skipSpaces();
            if (atEnd()) break;
            const std::string& t = tokens_[pos_];
            if (t == "&" || t == "\\\\" || t == "\\end") break;
            cell += scripted();
        }
        if (cellCount < kMaxCells) row += "<mtd>" + cell + "</mtd>";
        ++cellCount;
        const bool lone = cellCount == 1 && cell.empty();
        if (atEnd()) {
            if (!lone) storeRow();
            break;
        }
        const std::string& stop = tokens_[pos_++];
        if (stop == "&") continue;
        if (stop == "\\\\") {
            storeRow();
            continue;
        }
        rawGroup();  // the name after \end, not compared
        if (!lone) storeRow();
        break;
    }
    --depth_;

    std::string table = "<mtable columnalign=\"";
    table += columnAlignment(name);
    table += "\" columnspacing=\"1em\" rowspacing=\"0.4em\">";
    table += rows;
    table += "</mtable>";
    if (name == "pmatrix") return "<mrow><mo>(</mo>" + table + "<mo>)</mo></mrow>";
    if (name == "bmatrix") return "<mrow><mo>[</mo>" + table + "<mo>]</mo></mrow>";
    if (name == "Bmatrix") return "<mrow><mo>{</mo>" + table + "<mo>}</mo></mrow>";
    if (name == "vmatrix") return "<mrow><mo>|</mo>" + table + "<mo>|</mo></mrow>";
    if (name == "Vmatrix") return "<mrow><mo>\u2016</mo>" + table + "<mo>\u2016</mo></mrow>";
    if (name == "cases") return "<mrow><mo>{</mo>" + table + "</mrow>";
    return table;
}

}  // namespace tolva
