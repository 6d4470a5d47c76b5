#include "Shared/MathExtractor.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>

#include "Platform/Unicode.hpp"
#include "Shared/HTMLRenderer.hpp"
#include "Shared/LaTeX.hpp"

namespace tolva {

namespace {

// A display formula's closing pair must begin at most this many characters after its first
// dollar sign; an inline formula's closing dollar sign at most this many after the opening one.
constexpr std::size_t kMaxDisplaySpan = 4999;
constexpr std::size_t kMaxInlineSpan = 499;
// Placeholder indices never exceed kMaxFormulas, so a longer digit run is not a placeholder.
constexpr std::size_t kMaxIndexDigits = 6;

constexpr std::string_view kOpen = "\xEE\x80\x80";   // U+E000
constexpr std::string_view kClose = "\xEE\x80\x81";  // U+E001

// The text as an array of user-perceived characters (a CR LF pair is one character), with the
// few tests the scan needs.
class CharacterArray {
  public:
    explicit CharacterArray(std::u16string_view text) : text_(text) {
        unicode::Characters walker(text);
        starts_.reserve(text.size() + 1);
        for (std::size_t i = 0; i < text.size(); i = walker.next(i)) {
            starts_.push_back(static_cast<uint32_t>(i));
        }
        starts_.push_back(static_cast<uint32_t>(text.size()));
    }

    std::size_t size() const { return starts_.size() - 1; }
    std::size_t offset(std::size_t k) const { return starts_[k]; }
    bool is(std::size_t k, char16_t c) const {
        return starts_[k + 1] - starts_[k] == 1 && text_[starts_[k]] == c;
    }
    // A line end as the parser reads one: LF, CR LF (one character here) or a lone CR, so that
    // a text keeps its code blocks and one-line formulas whichever line ends it uses.
    bool isLineEnd(std::size_t k) const {
        const char16_t c = text_[starts_[k]];
        return c == u'\n' || c == u'\r';
    }
    char32_t first(std::size_t k) const { return unicode::codePointAt(text_, starts_[k]); }
    std::u16string_view range(std::size_t from, std::size_t to) const {
        return text_.substr(starts_[from], starts_[to] - starts_[from]);
    }

  private:
    std::u16string_view text_;
    std::vector<uint32_t> starts_;
};

// Finds closing backtick runs. Runs of one length are stored in text order, so the search for
// the first run of exactly n backticks at or after a position is a binary search, and a text
// full of unclosed runs stays linear.
class BacktickRuns {
  public:
    explicit BacktickRuns(const CharacterArray& chars) {
        for (std::size_t k = 0; k < chars.size();) {
            if (!chars.is(k, u'`')) {
                ++k;
                continue;
            }
            std::size_t end = k;
            while (end < chars.size() && chars.is(end, u'`')) ++end;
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

class Scanner {
  public:
    explicit Scanner(std::u16string_view text) : chars_(text) {}

    MathExtractor::Extraction run() {
        const std::size_t n = chars_.size();
        std::size_t m = 0;
        while (m < n) {
            if (m == 0 || chars_.isLineEnd(m - 1)) {
                if (auto end = fencedBlockEnd(m)) {
                    m = *end;
                    continue;
                }
            }
            if (chars_.is(m, u'`')) {
                m = codeSpanEnd(m);
                continue;
            }
            if (chars_.is(m, u'\\') && m + 1 < n) {
                m += 2;
                continue;
            }
            if (chars_.is(m, u'$') && m + 1 < n &&
                result_.formulas.size() < MathExtractor::kMaxFormulas) {
                if (auto end = chars_.is(m + 1, u'$') ? display(m) : inlineFormula(m)) {
                    m = *end;
                    continue;
                }
            }
            ++m;
        }
        if (!result_.formulas.empty()) result_.text += unicode::toUTF8(chars_.range(copied_, n));
        return std::move(result_);
    }

  private:
    // A fence at a line start: at most three spaces, then three backticks or three tildes. The
    // block runs through the first later line that, trimmed of spaces and tabs, begins with the
    // same three characters, or to the end of the text. Returns where walking resumes.
    std::optional<std::size_t> fencedBlockEnd(std::size_t m) const {
        const std::size_t n = chars_.size();
        std::size_t k = m;
        while (k < n && k - m < 3 && chars_.is(k, u' ')) ++k;
        if (k + 2 >= n) return std::nullopt;
        char16_t fence = 0;
        for (char16_t c : {u'`', u'~'}) {
            if (chars_.is(k, c) && chars_.is(k + 1, c) && chars_.is(k + 2, c)) fence = c;
        }
        if (fence == 0) return std::nullopt;
        std::size_t line = lineEnd(k + 3);
        while (line < n) {
            std::size_t s = line + 1;
            while (s < n && (chars_.is(s, u' ') || chars_.is(s, u'\t'))) ++s;
            const bool closes = s + 2 < n && chars_.is(s, fence) && chars_.is(s + 1, fence) &&
                                chars_.is(s + 2, fence);
            line = lineEnd(s);
            if (closes) return line < n ? line + 1 : n;
        }
        return n;
    }

    // The position of the next line end at or after k, or the end of the text.
    std::size_t lineEnd(std::size_t k) const {
        while (k < chars_.size() && !chars_.isLineEnd(k)) ++k;
        return k;
    }

    // A run of n backticks and everything through the next run of exactly n; without one, only
    // the opening run. Returns where walking resumes.
    std::size_t codeSpanEnd(std::size_t m) {
        std::size_t end = m;
        while (end < chars_.size() && chars_.is(end, u'`')) ++end;
        if (!runs_) runs_.emplace(chars_);
        if (auto close = runs_->find(end - m, end)) return *close + (end - m);
        return end;
    }

    // "$$" at m: closed by the first later "$$" that begins at most kMaxDisplaySpan characters
    // after m. Backslashes and line feeds do not matter here.
    std::optional<std::size_t> display(std::size_t m) {
        for (std::size_t i = m + 2; i + 1 < chars_.size() && i - m <= kMaxDisplaySpan; ++i) {
            if (chars_.is(i, u'$') && chars_.is(i + 1, u'$')) {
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
        const std::size_t n = chars_.size();
        std::size_t v = m + 1;
        while (v < n && v - m <= kMaxInlineSpan && !chars_.isLineEnd(v)) {
            if (chars_.is(v, u'\\')) {
                v += 2;
                continue;
            }
            if (!chars_.is(v, u'$')) {
                ++v;
                continue;
            }
            const bool closes = v > m + 1 && !unicode::isWhitespace(chars_.first(m + 1)) &&
                                !unicode::isWhitespace(chars_.first(v - 1)) &&
                                (v + 1 >= n || !unicode::isNumber(chars_.first(v + 1)));
            if (!closes) return std::nullopt;
            take(m, m + 1, v, v + 1, false);
            return v + 1;
        }
        return std::nullopt;
    }

    // Records the formula whose source is [from, to) and replaces [start, end) by its
    // placeholder; a display placeholder stands between blank lines.
    void take(std::size_t start, std::size_t from, std::size_t to, std::size_t end, bool display) {
        result_.text += unicode::toUTF8(chars_.range(copied_, start));
        result_.formulas.push_back({display, unicode::toUTF8(chars_.range(from, to))});
        const std::string mark = MathExtractor::placeholder(display, result_.formulas.size() - 1);
        result_.text += display ? "\n\n" + mark + "\n\n" : mark;
        copied_ = end;
    }

    CharacterArray chars_;
    std::optional<BacktickRuns> runs_;
    MathExtractor::Extraction result_;
    std::size_t copied_ = 0;
};

// The placeholder that starts at `at` (at U+E000): its kind and index, and its length in bytes.
struct Placeholder {
    bool display;
    std::size_t index;
    std::size_t length;
};

std::optional<Placeholder> readPlaceholder(std::string_view html, std::size_t at) {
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
          inTag_(formulas.size(), false) {
        out_.reserve(html.size() + html.size() / 4);
    }

    std::string run() {
        std::size_t i = 0;
        while (i < html_.size()) {
            i = html_.find_first_of("<\xEE", i);
            if (i == std::string_view::npos) break;
            if (html_[i] == '\xEE') {
                i = inText(i);
            } else if (html_.compare(i, 4, "<!--") == 0) {
                // A comment opens no tag; a formula in it is written as in text.
                const std::size_t close = html_.find("-->", i + 4);
                const std::size_t end = close == std::string_view::npos ? html_.size() : close;
                for (i = html_.find('\xEE', i + 4); i < end; i = html_.find('\xEE', i)) {
                    i = inText(i);
                }
                i = close == std::string_view::npos ? html_.size() : close + 3;
            } else if (i + 1 < html_.size() &&
                       (isASCIILetter(html_[i + 1]) || html_[i + 1] == '/' || html_[i + 1] == '!' ||
                        html_[i + 1] == '?')) {
                i = inTag(i + 1);
            } else {
                ++i;
            }
        }
        out_.append(html_, copied_);
        return std::move(out_);
    }

  private:
    // The formula that a placeholder stands for, the first time it is met in text or inside a
    // tag (an autolink holds its formula in both). A later copy in the same place was typed
    // into the document and stays as it is, so that a text full of copies cannot multiply one
    // formula's markup without bound.
    const MathExtractor::Formula* formula(const Placeholder& p, std::vector<bool>& restored) {
        if (p.index >= formulas_.size() || formulas_[p.index].display != p.display ||
            restored[p.index]) {
            return nullptr;
        }
        restored[p.index] = true;
        return &formulas_[p.index];
    }

    // A U+E000 in text. Returns where scanning resumes.
    std::size_t inText(std::size_t at) {
        const std::optional<Placeholder> p = readPlaceholder(html_, at);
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
        std::size_t i = at;
        char quote = 0;
        while (i < html_.size()) {
            const char c = html_[i];
            if (c == '\xEE') {
                i = inAttribute(i);
            } else if (quote != 0) {
                if (c == quote) quote = 0;
                ++i;
            } else if (c == '"' || c == '\'') {
                quote = c;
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
        const std::optional<Placeholder> p = readPlaceholder(html_, at);
        const MathExtractor::Formula* f = p ? formula(*p, inTag_) : nullptr;
        if (f == nullptr) return at + 1;
        const std::string_view dollars = f->display ? "$$" : "$";
        std::string source;
        source.reserve(f->src.size() + 4);
        source.append(dollars).append(f->src).append(dollars);
        replace(at, at + p->length, HTMLRenderer::escape(source));
        return at + p->length;
    }

    void replace(std::size_t start, std::size_t end, std::string_view with) {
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
};

}  // namespace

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
    if (markdown.find('$') == std::string_view::npos) return {std::string(markdown), {}};
    const std::u16string text = unicode::fromUTF8(markdown);
    Extraction result = Scanner(text).run();
    // Without formulas the text goes on unchanged, byte for byte.
    if (result.formulas.empty()) result.text = std::string(markdown);
    return result;
}

std::string MathExtractor::restore(std::string_view html, const std::vector<Formula>& formulas) {
    if (formulas.empty()) return std::string(html);
    return Restorer(html, formulas).run();
}

}  // namespace tolva
