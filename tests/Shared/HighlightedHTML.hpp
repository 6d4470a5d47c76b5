#pragma once

// Reads the highlighter's HTML back into classed UTF-16 ranges and the unescaped text, so that
// tests and the fuzz target can check that html and tokens agree.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::testing {

struct HighlightedSpan {
    std::string cls;
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const HighlightedSpan&, const HighlightedSpan&) = default;
};

struct HighlightedHTML {
    std::vector<HighlightedSpan> spans;
    std::string text;  // the code, unescaped (UTF-8)
};

// None when the HTML holds anything but escaped text and <span class="X">...</span>.
inline std::optional<HighlightedHTML> readHighlightedHTML(std::string_view html) {
    static constexpr std::string_view open = "<span class=\"";
    static constexpr std::string_view close = "</span>";
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    HighlightedHTML out;
    std::size_t units = 0;  // UTF-16 length of out.text
    std::optional<HighlightedSpan> current;
    std::size_t at = 0;
    while (at < html.size()) {
        const std::string_view rest = html.substr(at);
        if (rest.starts_with(open)) {
            if (current) return std::nullopt;
            const std::size_t quote = rest.find("\">", open.size());
            if (quote == std::string_view::npos) return std::nullopt;
            current = HighlightedSpan{std::string(rest.substr(open.size(), quote - open.size())),
                                      units, 0};
            at += quote + 2;
            continue;
        }
        if (rest.starts_with(close)) {
            if (!current) return std::nullopt;
            current->length = units - current->location;
            out.spans.push_back(*current);
            current.reset();
            at += close.size();
            continue;
        }
        char c = html[at];
        if (c == '<' || c == '>' || c == '"' || c == '\'') return std::nullopt;
        std::size_t width = 1;
        if (c == '&') {
            bool known = false;
            for (const auto& [entity, character] : entities) {
                if (rest.starts_with(entity)) {
                    c = character;
                    width = entity.size();
                    known = true;
                }
            }
            if (!known) return std::nullopt;
        }
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
        out.text.push_back(c);
        at += width;
    }
    if (current) return std::nullopt;
    return out;
}

}  // namespace tolva::testing
