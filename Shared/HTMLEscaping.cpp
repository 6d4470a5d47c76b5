#include "Shared/HTMLEscaping.hpp"

namespace tolva {

void HTMLEscaping::appendEscaped(std::string& out, std::string_view text) {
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

std::string HTMLEscaping::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    appendEscaped(out, text);
    return out;
}

std::u16string HTMLEscaping::escape(std::u16string_view text) {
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

}  // namespace tolva
