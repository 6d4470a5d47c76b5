#include <array>

#include "Platform/Unicode.hpp"
#include "Shared/HTMLRenderer.hpp"

namespace tolva {

void HTMLRenderer::appendEscaped(std::string& out, std::string_view text) {
    std::size_t clean = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* replacement = nullptr;
        switch (text[i]) {
            case '&':
                replacement = "&amp;";
                break;
            case '<':
                replacement = "&lt;";
                break;
            case '>':
                replacement = "&gt;";
                break;
            case '"':
                replacement = "&quot;";
                break;
            case '\'':
                replacement = "&#39;";
                break;
            default:
                continue;
        }
        out.append(text, clean, i - clean);
        out.append(replacement);
        clean = i + 1;
    }
    out.append(text, clean, text.size() - clean);
}

std::string HTMLRenderer::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    appendEscaped(out, text);
    return out;
}

std::u16string HTMLRenderer::escape(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out.append(u"&amp;");
                break;
            case u'<':
                out.append(u"&lt;");
                break;
            case u'>':
                out.append(u"&gt;");
                break;
            case u'"':
                out.append(u"&quot;");
                break;
            case u'\'':
                out.append(u"&#39;");
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::optional<std::string_view> HTMLRenderer::alertKind(std::u16string_view text) {
    static constexpr std::array<std::string_view, 5> kinds = {"note", "tip", "important", "warning",
                                                              "caution"};
    const std::u16string marker = unicode::lowercased(unicode::trimBlanks(text));
    if (marker.size() < 4 || marker.compare(0, 2, u"[!") != 0 || marker.back() != u']') {
        return std::nullopt;
    }
    const std::u16string_view name = std::u16string_view(marker).substr(2, marker.size() - 3);
    for (std::string_view kind : kinds) {
        if (name.size() == kind.size() && std::equal(kind.begin(), kind.end(), name.begin())) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> HTMLRenderer::alertKind(std::string_view utf8) {
    return alertKind(unicode::fromUTF8(utf8));
}

std::optional<std::u16string> HTMLRenderer::safeURL(
    std::optional<std::u16string_view> destination) {
    if (!destination || destination->empty()) return std::nullopt;
    const std::u16string_view trimmed = unicode::trimWhitespace(*destination);

    // The scheme is judged with every blank, line break and C0 control taken out, so that
    // "java\tscript:" cannot pass as a relative path.
    std::u16string compact;
    compact.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size();) {
        const char32_t c = unicode::codePointAt(trimmed, i);
        const std::size_t width = c > 0xFFFF ? 2 : 1;
        if (c > 0x1F && !unicode::isWhitespace(c)) compact.append(trimmed.substr(i, width));
        i += width;
    }

    const std::size_t colon = compact.find(u':');
    if (colon == std::u16string::npos) return std::u16string(trimmed);
    const std::u16string scheme =
        unicode::lowercased(std::u16string_view(compact).substr(0, colon));
    if (scheme.find_first_of(u"/?#") != std::u16string::npos) return std::u16string(trimmed);
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        return std::u16string(trimmed);
    return std::nullopt;
}

std::optional<std::string> HTMLRenderer::safeURL(std::optional<std::string_view> destination) {
    if (!destination) return std::nullopt;
    auto safe = safeURL(std::optional<std::u16string_view>(unicode::fromUTF8(*destination)));
    if (!safe) return std::nullopt;
    return unicode::toUTF8(*safe);
}

}  // namespace tolva
