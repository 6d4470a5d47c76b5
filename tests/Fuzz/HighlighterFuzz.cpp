// Highlights arbitrary code in every language family and checks that the spans of the HTML are
// exactly the tokens, that tokens are ordered, non-empty and inside the text, and that the HTML
// holds the whole code escaped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Unicode.hpp"
#include "Shared/Highlighter.hpp"
#include "tests/Shared/HighlightedHTML.hpp"

namespace {

constexpr const char16_t* languages[] = {u"c",   u"swift", u"python", u"bash", u"ruby",
                                         u"SQL", u"json",  u"yaml",   u"css",  u"unknown"};

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::u16string_view lang = languages[data[0] % std::size(languages)];
    const bool rawUTF16 = data[0] & 0x80;  // raw units reach lone surrogates
    std::u16string code;
    if (rawUTF16) {
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            code.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    } else {
        code = tolva::unicode::fromUTF8(
            std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    }

    const std::vector<tolva::Highlighter::Token> tokens = tolva::Highlighter::tokens(code, lang);
    std::size_t end = 0;
    std::vector<tolva::testing::HighlightedSpan> expected;
    for (const tolva::Highlighter::Token& token : tokens) {
        check(token.range.length > 0 && token.range.location >= end &&
              token.range.end() <= code.size());
        const std::string_view name = tolva::className(token.cls);
        check(name.size() == 1 && std::string_view("kscnft").find(name) != std::string_view::npos);
        end = token.range.end();
        expected.push_back({std::string(name), token.range.location, token.range.length});
    }

    const auto read = tolva::testing::readHighlightedHTML(tolva::Highlighter::html(code, lang));
    check(read.has_value());
    check(read->spans == expected);
    check(read->text == tolva::unicode::toUTF8(code));
    return 0;
}
