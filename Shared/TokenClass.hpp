#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolva {

// The classes of the highlighter's tokens.
enum class TokenClass : std::uint8_t {
    keyword,
    string,
    comment,
    number,
    function,  // an identifier followed directly by "("
    type,      // also a dollar variable or a JSON key
};

// Everything the system says about a token class, in one table: its class name (the span
// class in a page and the name of its CSS custom property) and its colours on a light and on
// a dark ground. The page's style sheet, a palette's CSS and the live editor's code blocks all
// colour tokens from here.
struct TokenStyle {
    std::string_view name;
    std::string_view light;
    std::string_view dark;
};

// In TokenClass order.
inline constexpr std::array<TokenStyle, 6> tokenStyles{{
    {"k", "#a2432b", "#e0905f"},
    {"s", "#3f7a3a", "#a9c27c"},
    {"c", "#8b867c", "#7f786d"},
    {"n", "#9a5b00", "#dbaa6a"},
    {"f", "#1f6c8a", "#7fb7cd"},
    {"t", "#7a4a96", "#c9a6d8"},
}};

constexpr std::string_view className(TokenClass cls) {
    return tokenStyles[static_cast<std::size_t>(cls)].name;
}
constexpr std::string_view tokenColor(TokenClass cls, bool dark) {
    const TokenStyle& style = tokenStyles[static_cast<std::size_t>(cls)];
    return dark ? style.dark : style.light;
}

// The six colours as CSS custom properties in class order, "--k:#a2432b;...;--t:#7a4a96"
// (no semicolon after the last).
inline void appendTokenColors(std::string& out, bool dark) {
    for (std::size_t i = 0; i < tokenStyles.size(); ++i) {
        if (i > 0) out += ';';
        out += "--";
        out += tokenStyles[i].name;
        out += ':';
        out += dark ? tokenStyles[i].dark : tokenStyles[i].light;
    }
}

}  // namespace tolva
