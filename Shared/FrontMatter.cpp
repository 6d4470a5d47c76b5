#include "Shared/FrontMatter.hpp"

#include "Platform/AttributedText.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The opening line and what follows it. `lineEnd(p)` gives where the line at p ends, its line
// end included; `closes(line)` whether a line (as `lineEnd` cut it) closes the front matter.
template <typename Unit, typename LineEnd, typename Closes>
std::optional<FrontMatter::Span> find(std::basic_string_view<Unit> text, std::size_t bom,
                                      LineEnd lineEnd, Closes closes) {
    static constexpr Unit lf[] = {'-', '-', '-', '\n', 0};
    static constexpr Unit crlf[] = {'-', '-', '-', '\r', '\n', 0};
    const std::basic_string_view<Unit> rest = text.substr(bom);
    std::size_t contentStart = 0;
    if (rest.starts_with(lf)) {
        contentStart = bom + 4;
    } else if (rest.starts_with(crlf)) {
        contentStart = bom + 5;
    } else {
        return std::nullopt;
    }
    for (std::size_t line = contentStart; line < text.size();) {
        const std::size_t end = lineEnd(line);
        if (closes(text.substr(line, end - line)))
            return FrontMatter::Span{contentStart, line, end};
        line = end;
    }
    return std::nullopt;
}

// "---" once spaces, tabs and the other space separators are trimmed from both ends, after the
// line end is taken off.
bool closesInPage(std::string_view line) {
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
        if (line.ends_with('\r')) line.remove_suffix(1);
    }
    if (line.find("---") == std::string_view::npos) return false;
    bool ascii = true;
    for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) return unicode::trimBlanks(unicode::fromUTF8(line)) == u"---";
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    return first != std::string_view::npos && line.substr(first, last - first + 1) == "---";
}

}  // namespace

std::optional<FrontMatter::Span> FrontMatter::inPage(std::string_view utf8) {
    const std::size_t bom = utf8.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
    return find(
        utf8, bom,
        [&](std::size_t p) {
            const std::size_t lf = utf8.find('\n', p);
            return lf == std::string_view::npos ? utf8.size() : lf + 1;
        },
        closesInPage);
}

std::optional<FrontMatter::Span> FrontMatter::inEditor(std::u16string_view text) {
    const std::size_t bom = text.starts_with(u'\uFEFF') ? 1 : 0;
    return find(
        text, bom,
        [&](std::size_t p) {
            return AttributedText::lineBounds(text, TextRange{p, 0}).end;
        },
        [](std::u16string_view line) { return unicode::trimWhitespace(line) == u"---"; });
}

}  // namespace tolva
