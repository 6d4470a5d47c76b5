// Arbitrary UTF-16 text (unpaired surrogates, NULs, lone CRs and all): the UTF-8 conversion
// equals ICU's, the line table splits where a plain unit-by-unit split does, and the parse
// gives a plain result exactly when the nesting guard rejects the text.
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "App/Editing/LiveStyler.hpp"
#include "App/Editing/SourceMap.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/MarkdownLimits.hpp"

namespace {

using namespace tolva;

void checkConversion(std::u16string_view text) {
    std::string expected;
    unicode::alias(text).toUTF8String(expected);
    const std::string converted = unicode::toUTF8(text);
    if (converted != expected || unicode::utf8Length(text) != expected.size()) std::abort();
}

void checkLines(std::u16string_view text) {
    std::vector<std::size_t> starts{0};
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r') continue;
        lengths.push_back(i - starts.back());
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        starts.push_back(i + 1);
    }
    lengths.push_back(text.size() - starts.back());
    const SourceMap map(text);
    if (map.starts != starts || map.lengths != lengths) std::abort();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        bool ascii = true;
        for (char16_t c : text.substr(starts[i], lengths[i])) ascii = ascii && c != 0 && c < 0x80;
        if (map.ascii[i] != ascii) std::abort();
        // Columns run from the line's start to its end and never go back.
        std::size_t last = starts[i];
        for (int column = 1; column <= static_cast<int>(3 * lengths[i] + 2); ++column) {
            const std::size_t at = map.offset({static_cast<int>(i) + 1, column});
            if (at < last || at > starts[i] + lengths[i]) std::abort();
            last = at;
        }
        if (last != starts[i] + lengths[i]) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
        // Keep container markers, blanks and line ends frequent.
        if (text[i] >= 0x100 && text[i] < 0x200) text[i] = u">>>--*+1.)  \t\t\n\r"[text[i] % 16];
    }
    checkConversion(text);
    checkLines(text);
    const bool rejected = MarkdownLimits::exceedsNesting(text, MarkdownLimits::nestingLimit);
    if (LiveStyler::parse(text).plain != rejected) std::abort();
    return 0;
}
