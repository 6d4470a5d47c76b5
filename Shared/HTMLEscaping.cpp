#include "Shared/HTMLEscaping.hpp"

namespace tolva {

namespace {

// The entity that stands for a character, none for a character that stays as it is.
constexpr std::string_view entity(char32_t c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return {};
    }
}

// Copies the text in runs between the characters that are replaced.
template <class Char>
void appendEscapedText(std::basic_string<Char>& out, std::basic_string_view<Char> text) {
    std::size_t clean = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view replacement = entity(static_cast<char32_t>(text[i]));
        if (replacement.empty()) continue;
        out.append(text, clean, i - clean);
        out.append(replacement.begin(), replacement.end());
        clean = i + 1;
    }
    out.append(text, clean, text.size() - clean);
}

}  // namespace

void HTMLEscaping::appendEscaped(std::string& out, std::string_view text) {
    appendEscapedText(out, text);
}

std::string HTMLEscaping::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    appendEscaped(out, text);
    return out;
}

std::u16string HTMLEscaping::escape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    appendEscapedText(out, text);
    return out;
}

}  // namespace tolva
