#include "Shared/MathExtractor.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "Platform/Unicode.hpp"
#include "Shared/CodeRegions.hpp"
#include "Shared/HTMLEscaping.hpp"
#include "Shared/LaTeX.hpp"

namespace tolva {

namespace {

// A display formula's closing pair must begin at most this many characters after its first
// dollar sign; an inline formula's closing dollar sign at most this many after the opening one.
constexpr std::size_t kMaxDisplaySpan = 4999;
constexpr std::size_t kMaxInlineSpan = 499;
// Placeholder indices never exceed kMaxFormulas, so a longer digit run is not a placeholder.
constexpr std::size_t kMaxIndexDigits = 6;

constexpr std::string_view kOpen = MathExtractor::placeholderStart;
constexpr std::string_view kClose = "\xEE\x80\x81";  // U+E001

bool isLineEndByte(char c) { return c == '\n' || c == '\r'; }

// The bytes at which a rule of the scan can apply: line ends (a fence may follow), backticks,
// backslashes and dollar signs. Every other character is copied as it is.
bool isSpecial(char c) { return c == '\n' || c == '\r' || c == '`' || c == '\\' || c == '$'; }

// The user-perceived characters of a well-formed UTF-8 text, addressed by byte offset (a CR LF
// pair is one character). Two ASCII code points in a row are always two characters, but for
// CR LF, so ASCII stretches are stepped without ICU; next to any other byte the character
// break iterator decides, made on first need.
class Characters {
  public:
    explicit Characters(std::string_view text) : text_(text) {}

    // The first character boundary after `p`, which starts a code point.
    std::size_t next(std::size_t p) {
        if (p + 1 >= text_.size()) return text_.size();
        const auto c = static_cast<unsigned char>(text_[p]);
        const auto after = static_cast<unsigned char>(text_[p + 1]);
        if (c < 0x80 && after < 0x80) return (c == '\r' && after == '\n') ? p + 2 : p + 1;
        const int32_t boundary = iterator().following(static_cast<int32_t>(p));
        return boundary == icu::BreakIterator::DONE ? text_.size()
                                                    : static_cast<std::size_t>(boundary);
    }

    // Whether a character starts at `p`, which starts a code point.
    bool isBoundary(std::size_t p) {
        if (p == 0 || p >= text_.size()) return true;
        const auto before = static_cast<unsigned char>(text_[p - 1]);
        const auto c = static_cast<unsigned char>(text_[p]);
        if (before < 0x80 && c < 0x80) return !(before == '\r' && c == '\n');
        return iterator().isBoundary(static_cast<int32_t>(p));
    }

    // Whether the character at boundary `p` is the single ASCII character `c` (and not, say,
    // `c` with a combining mark).
    bool is(std::size_t p, char c) { return p < text_.size() && text_[p] == c && next(p) == p + 1; }

    // The first code point of the character at boundary `p`.
    char32_t first(std::size_t p) const {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data() + p);
        const int32_t length = static_cast<int32_t>(std::min<std::size_t>(4, text_.size() - p));
        int32_t i = 0;
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        return static_cast<char32_t>(c);
    }

  private:
    icu::BreakIterator& iterator() {
        if (!iterator_) {
            iterator_ = unicode::makeCharacterBreakIterator();
            UErrorCode status = U_ZERO_ERROR;
            // The iterator keeps a shallow clone of the UText, over the same bytes.
            icu::LocalUTextPointer text(
                utext_openUTF8(nullptr, text_.data(), static_cast<int64_t>(text_.size()), &status));
            iterator_->setText(text.getAlias(), status);
            if (U_FAILURE(status)) std::abort();
        }
        return *iterator_;
    }

    std::string_view text_;
    std::unique_ptr<icu::BreakIterator> iterator_;
};

// Finds closing backtick runs. Runs of one length are stored in text order, so the search for
// the first run of exactly n backticks at or after a position is a binary search, and a text
// full of unclosed runs stays linear.
class BacktickRuns {
  public:
    BacktickRuns(std::string_view text, Characters& chars) {
        for (std::size_t k = text.find('`'); k != std::string_view::npos; k = text.find('`', k)) {
            if (!chars.isBoundary(k) || !chars.is(k, '`')) {
                ++k;
                continue;
            }
            std::size_t end = k;
            while (chars.is(end, '`')) ++end;
            byLength_[end - k].push_back(k);
            k = end;
        }
    }

    std::optional<std::size_t> find(std::size_t length, std::size_t from) const {
        const auto runs = byLength_.find(length);
        if (runs == byLength_.end()) return std::nullopt;
        const auto it = std::lower_bound(runs->second.begin(), runs->second.end(), from);
        if (it == runs->second.end()) return std::nullopt;
        return *it;
    }

  private:
    std::map<std::size_t, std::vector<std::size_t>> byLength_;
};

// Walks a well-formed UTF-8 text character by character, in byte offsets; runs of characters
// that no rule applies to are passed over a byte at a time without looking at characters.
class Scanner {
  public:
    Scanner(std::string_view text, const std::vector<CodeRegions::Region>& code)
        : text_(text), chars_(text), code_(code) {}

    MathExtractor::Extraction run() {
        const std::size_t n = text_.size();
        std::size_t m = 0;
        // Once the last formula is taken, no rule changes anything: the rest is copied.
        while (m < n && result_.formulas.size() < MathExtractor::kMaxFormulas) {
            // Code is copied as it is.
            if (const CodeRegions::Region* code = codeFrom(m); code && code->start <= m) {
                m = std::max(code->end, m + 1);
                continue;
            }
            if (m == 0 || isLineEndByte(text_[m - 1])) {
                if (auto end = fencedBlockEnd(m)) {
                    m = *end;
                    continue;
                }
            }
            const char c = text_[m];
            if (c == '`' && chars_.is(m, '`')) {
                m = codeSpanEnd(m);
                continue;
            }
            if (c == '\\' && chars_.is(m, '\\') && m + 1 < n) {
                m = chars_.next(m + 1);
                continue;
            }
            if (c == '$' && chars_.is(m, '$') && m + 1 < n) {
                if (auto end = chars_.is(m + 1, '$') ? display(m) : inlineFormula(m)) {
                    m = *end;
                    continue;
                }
            }
            m = isSpecial(c) ? chars_.next(m) : ordinaryEnd(m);
        }
        if (!result_.formulas.empty()) result_.text.append(text_, copied_);
        return std::move(result_);
    }

  private:
    // The first code region that ends after m. Positions asked for only grow.
    const CodeRegions::Region* codeFrom(std::size_t m) {
        while (codeAt_ < code_.size() && code_[codeAt_].end <= m) ++codeAt_;
        return codeAt_ < code_.size() ? &code_[codeAt_] : nullptr;
    }

    // Where the code after m begins: a formula that reaches it is none.
    std::size_t codeLimit(std::size_t m) {
        const CodeRegions::Region* code = codeFrom(m);
        return code ? code->start : text_.size();
    }

    // From an ordinary character at m, the next character that begins with a special byte,
    // or the end of the text. A special byte that is not a character's first (an ASCII
    // character after a prepended mark) belongs to an ordinary character too.
    std::size_t ordinaryEnd(std::size_t m) {
        const std::size_t n = text_.size();
        std::size_t q = m + 1;
        while (q < n && !isSpecial(text_[q])) ++q;
        if (q >= n) return n;
        return chars_.isBoundary(q) ? q : chars_.next(q);
    }

    // A fence at a line start: at most three spaces, then three backticks or three tildes. The
    // block runs through the first later line that, trimmed of spaces and tabs, begins with the
    // same three characters, or to the end of the text. Returns where walking resumes.
    std::optional<std::size_t> fencedBlockEnd(std::size_t m) {
        const std::size_t n = text_.size();
        std::size_t k = m;
        while (k - m < 3 && chars_.is(k, ' ')) ++k;
        char fence = 0;
        for (char c : {'`', '~'}) {
            if (chars_.is(k, c) && chars_.is(k + 1, c) && chars_.is(k + 2, c)) fence = c;
        }
        if (fence == 0) return std::nullopt;
        std::size_t line = lineEnd(k + 3);
        while (line < n) {
            std::size_t s = chars_.next(line);
            while (chars_.is(s, ' ') || chars_.is(s, '\t')) ++s;
            const bool closes =
                chars_.is(s, fence) && chars_.is(s + 1, fence) && chars_.is(s + 2, fence);
            line = lineEnd(s);
            if (closes) return line < n ? chars_.next(line) : n;
        }
        return n;
    }

    // The position of the next line end at or after boundary k, or the end of the text. A line
    // end is LF, CR LF or a lone CR, as the parser reads them, so that a text keeps its code
    // blocks and one-line formulas whichever line ends it uses; each starts a character.
    std::size_t lineEnd(std::size_t k) const {
        while (k < text_.size() && !isLineEndByte(text_[k])) ++k;
        return k;
    }

    // A run of n backticks and everything through the next run of exactly n; without one, only
    // the opening run. Returns where walking resumes.
    std::size_t codeSpanEnd(std::size_t m) {
        std::size_t end = m;
        while (chars_.is(end, '`')) ++end;
        if (!runs_) runs_.emplace(text_, chars_);
        if (auto close = runs_->find(end - m, end)) return *close + (end - m);
        return end;
    }

    // "$$" at m: closed by the first later "$$" that begins at most kMaxDisplaySpan characters
    // after m. Backslashes and line feeds do not matter here.
    std::optional<std::size_t> display(std::size_t m) {
        const std::size_t limit = codeLimit(m);
        std::size_t count = 2;  // characters from m to i
        for (std::size_t i = m + 2; i + 1 < limit && count <= kMaxDisplaySpan;
             i = chars_.next(i), ++count) {
            if (chars_.is(i, '$') && chars_.is(i + 1, '$')) {
                take(m, m + 2, i, i + 2, true);
                return i + 2;
            }
        }
        return std::nullopt;
    }

    // "$" at m: closed by the first dollar sign on the same line within kMaxInlineSpan
    // characters (a backslash skips the character after it), when the content is not empty,
    // neither starts nor ends with white space and the closing sign is not followed by a digit.
    std::optional<std::size_t> inlineFormula(std::size_t m) {
        const std::size_t n = codeLimit(m);
        std::size_t v = m + 1;
        std::size_t count = 1;   // characters from m to v
        std::size_t before = m;  // the character before v
        while (v < n && count <= kMaxInlineSpan && !isLineEndByte(text_[v])) {
            if (chars_.is(v, '\\')) {
                if (v + 1 >= n) return std::nullopt;
                before = v + 1;
                v = chars_.next(v + 1);
                count += 2;
                continue;
            }
            if (!chars_.is(v, '$')) {
                before = v;
                v = chars_.next(v);
                ++count;
                continue;
            }
            const bool closes = count > 1 && !unicode::isWhitespace(chars_.first(m + 1)) &&
                                !unicode::isWhitespace(chars_.first(before)) &&
                                (v + 1 >= text_.size() || !unicode::isNumber(chars_.first(v + 1)));
            if (!closes) return std::nullopt;
            take(m, m + 1, v, v + 1, false);
            return v + 1;
        }
        return std::nullopt;
    }

    // Records the formula whose source is [from, to) and replaces [start, end) by its
    // placeholder; a display placeholder stands between blank lines.
    void take(std::size_t start, std::size_t from, std::size_t to, std::size_t end, bool display) {
        if (result_.formulas.empty()) result_.text.reserve(text_.size() + text_.size() / 16);
        result_.text.append(text_, copied_, start - copied_);
        result_.formulas.push_back({display, std::string(text_.substr(from, to - from))});
        const std::string mark = MathExtractor::placeholder(display, result_.formulas.size() - 1);
        if (display) result_.text += "\n\n";
        result_.text += mark;
        if (display) result_.text += "\n\n";
        copied_ = end;
    }

    std::string_view text_;
    Characters chars_;
    const std::vector<CodeRegions::Region>& code_;
    std::size_t codeAt_ = 0;
    std::optional<BacktickRuns> runs_;
    MathExtractor::Extraction result_;
    std::size_t copied_ = 0;
};

bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Writes the HTML with every placeholder of a known formula replaced. The scan follows the tag
// structure: inside a tag (an attribute value, say) markup cannot stand, so a formula is written
// there as its escaped source with its dollar signs; everywhere else as MathML.
class Restorer {
  public:
    Restorer(std::string_view html, const std::vector<MathExtractor::Formula>& formulas)
        : html_(html),
          formulas_(formulas),
          inText_(formulas.size(), false),
          inTag_(formulas.size(), false),
          mark_(std::min(html.find('\xEE'), html.size())) {}

    std::string run() {
        const std::size_t n = html_.size();
        std::size_t i = 0;
        while (i < n) {
            // Past the last U+E000 there is nothing to replace: the rest is copied as it is.
            const std::size_t mark = nextMark(i);
            if (mark >= n) break;
            i = find('<', i, mark);
            if (i == mark) {
                i = inText(i);
            } else if (html_.compare(i, 4, "<!--") == 0) {
                // A comment opens no tag; a formula in it is written as in text.
                const std::size_t close = html_.find("-->", i + 4);
                const std::size_t end = close == std::string_view::npos ? n : close;
                for (i = nextMark(i + 4); i < end; i = nextMark(i)) i = inText(i);
                i = close == std::string_view::npos ? n : close + 3;
            } else if (i + 1 < n && (isASCIILetter(html_[i + 1]) || html_[i + 1] == '/' ||
                                     html_[i + 1] == '!' || html_[i + 1] == '?')) {
                i = inTag(i + 1);
            } else {
                ++i;
            }
        }
        if (copied_ == 0) return std::string(html_);
        out_.append(html_, copied_);
        return std::move(out_);
    }

  private:
    // The formula that a placeholder stands for, the first time it is met in text or inside a
    // tag (an autolink holds its formula in both). A later copy in the same place was typed
    // into the document and stays as it is, so that a text full of copies cannot multiply one
    // formula's markup without bound.
    const MathExtractor::Formula* formula(const MathExtractor::Placeholder& p,
                                          std::vector<bool>& restored) {
        if (p.index >= formulas_.size() || formulas_[p.index].display != p.display ||
            restored[p.index]) {
            return nullptr;
        }
        restored[p.index] = true;
        return &formulas_[p.index];
    }

    // A U+E000 in text. Returns where scanning resumes.
    std::size_t inText(std::size_t at) {
        const std::optional<MathExtractor::Placeholder> p =
            MathExtractor::readPlaceholder(html_, at);
        const MathExtractor::Formula* f = p ? formula(*p, inText_) : nullptr;
        if (f == nullptr) return at + 1;
        std::size_t start = at;
        std::size_t end = at + p->length;
        const std::string math = LaTeX::mathML(f->src, f->display);
        if (f->display) {
            // A paragraph holding only the placeholder becomes the display block itself.
            if (start >= copied_ + 3 && html_.compare(start - 3, 3, "<p>") == 0 &&
                html_.compare(end, 4, "</p>") == 0) {
                start -= 3;
                end += 4;
            }
            replace(start, end, "<div class=\"math\">" + math + "</div>");
        } else {
            replace(start, end, "<span class=\"math-inline\">" + math + "</span>");
        }
        return end;
    }

    // Inside a tag from `at` (after the "<"): quoted sections are skipped whole, and the tag
    // ends at the first ">" outside them. Returns where scanning resumes.
    std::size_t inTag(std::size_t at) {
        const std::size_t n = html_.size();
        std::size_t i = at;
        while (i < n) {
            if (nextMark(i) >= n) return n;
            const char c = html_[i];
            if (c == '\xEE') {
                i = inAttribute(i);
            } else if (c == '"' || c == '\'') {
                // A quoted section runs to its closing quote; the formulas in it are written
                // as their source.
                ++i;
                while (true) {
                    const std::size_t inside = nextMark(i);
                    i = find(c, i, inside);
                    if (i < inside) break;
                    if (inside >= n) return n;
                    i = inAttribute(inside);
                }
                ++i;
            } else if (c == '>') {
                return i + 1;
            } else {
                ++i;
            }
        }
        return i;
    }

    std::size_t inAttribute(std::size_t at) {
        const std::optional<MathExtractor::Placeholder> p =
            MathExtractor::readPlaceholder(html_, at);
        const MathExtractor::Formula* f = p ? formula(*p, inTag_) : nullptr;
        if (f == nullptr) return at + 1;
        const std::string_view dollars = f->display ? "$$" : "$";
        std::string source;
        source.reserve(f->src.size() + 4);
        source.append(dollars).append(f->src).append(dollars);
        replace(at, at + p->length, HTMLEscaping::escape(source));
        return at + p->length;
    }

    // The first U+E000 lead byte at or after `from`, or the end of the text. Positions asked
    // for only grow, so the search runs over the text once.
    std::size_t nextMark(std::size_t from) {
        if (mark_ < from) {
            mark_ = html_.find('\xEE', from);
            if (mark_ == std::string_view::npos) mark_ = html_.size();
        }
        return mark_;
    }

    // The first `c` in [from, to), or `to`.
    std::size_t find(char c, std::size_t from, std::size_t to) const {
        if (from >= to) return to;
        const void* at = std::memchr(html_.data() + from, c, to - from);
        return at == nullptr
                   ? to
                   : static_cast<std::size_t>(static_cast<const char*>(at) - html_.data());
    }

    void replace(std::size_t start, std::size_t end, std::string_view with) {
        if (copied_ == 0) out_.reserve(html_.size() + html_.size() / 4);
        out_.append(html_, copied_, start - copied_);
        out_.append(with);
        copied_ = end;
    }

    std::string_view html_;
    const std::vector<MathExtractor::Formula>& formulas_;
    std::vector<bool> inText_;  // formulas already written in text
    std::vector<bool> inTag_;   // formulas already written inside a tag
    std::string out_;
    std::size_t copied_ = 0;
    std::size_t mark_;  // the last answer of nextMark
};

}  // namespace

std::optional<MathExtractor::Placeholder> MathExtractor::readPlaceholder(std::string_view html,
                                                                         std::size_t at) {
    std::size_t i = at + kOpen.size();
    if (html.compare(at, kOpen.size(), kOpen) != 0 || i >= html.size()) return std::nullopt;
    const char kind = html[i++];
    if (kind != 'B' && kind != 'I') return std::nullopt;
    const std::size_t digits = i;
    while (i < html.size() && i - digits <= kMaxIndexDigits && html[i] >= '0' && html[i] <= '9') {
        ++i;
    }
    const std::size_t count = i - digits;
    if (count == 0 || count > kMaxIndexDigits || (count > 1 && html[digits] == '0')) {
        return std::nullopt;
    }
    if (html.compare(i, kClose.size(), kClose) != 0) return std::nullopt;
    std::size_t index = 0;
    std::from_chars(html.data() + digits, html.data() + i, index);
    return Placeholder{kind == 'B', index, i + kClose.size() - at};
}

std::string MathExtractor::placeholder(bool display, std::size_t index) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, index);
    std::string out(kOpen);
    out.push_back(display ? 'B' : 'I');
    out.append(digits, written.ptr);
    out.append(kClose);
    return out;
}

MathExtractor::Extraction MathExtractor::extract(std::string_view markdown) {
    return extract(markdown, {});
}

MathExtractor::Extraction MathExtractor::extract(std::string_view markdown,
                                                 const std::vector<CodeRegions::Region>& code) {
    if (markdown.find('$') == std::string_view::npos) return {std::string(markdown), {}};
    // The scan reads well-formed UTF-8; any other sequence is taken as U+FFFD.
    std::string repaired;
    std::string_view text = markdown;
    if (!unicode::isValidUTF8(markdown)) {
        repaired = unicode::toUTF8(unicode::fromUTF8(markdown));
        text = repaired;
    }
    Extraction result = Scanner(text, code).run();
    // Without formulas the text goes on unchanged, byte for byte.
    if (result.formulas.empty()) result.text = std::string(markdown);
    return result;
}

std::string MathExtractor::restore(std::string_view html, const std::vector<Formula>& formulas) {
    if (formulas.empty()) return std::string(html);
    return Restorer(html, formulas).run();
}

}  // namespace tolva
