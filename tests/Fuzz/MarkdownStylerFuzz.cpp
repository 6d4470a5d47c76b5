// Arbitrary UTF-16 text (unpaired surrogates, lone CRs and all) styled whole, then a few edits,
// each restyled over the lines it reaches: after every one the attributes must equal a whole
// restyle of the new text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/MarkdownStyler.hpp"

namespace {

using namespace tolva;

const FontSettings fonts{TextFont::system, CodeFont::sfMono, 15};

bool equalsWhole(const AttributedText& storage, const Palette& palette) {
    AttributedText whole{storage.string()};
    MarkdownStyler().apply(whole, palette, fonts);
    const TextRange all{0, storage.length()};
    return storage.attributeRuns(all) == whole.attributeRuns(all);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Four edits of four bytes each, then the text.
    constexpr std::size_t header = 16;
    if (size < header + 2) return 0;
    const Palette& palette = AppTheme(data[0] % 2 ? AppTheme::ink : AppTheme::snow).palette();
    std::u16string text((size - header) / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[header + 2 * i] | data[header + 2 * i + 1] << 8);
        // Keep Markdown punctuation, line ends and blanks frequent.
        if (text[i] >= 0x100 && text[i] < 0x200) {
            text[i] = u"#*_`~>-[]()!|$:<>/\n\r \t1x"[text[i] % 25];
        }
    }

    MarkdownStyler styler;
    AttributedText storage{text};
    styler.apply(storage, palette, fonts);
    for (std::size_t e = 0; e < 4; ++e) {
        const uint8_t* edit = data + 4 * e;
        const std::size_t at = std::min<std::size_t>(edit[0] | edit[1] << 8, storage.length());
        const std::size_t length = std::min<std::size_t>(edit[2] % 16, storage.length() - at);
        const std::u16string replacement =
            std::u16string(u"```~~~\n*|$\r").substr(edit[3] % 11, edit[3] / 11 % 5);
        storage.clearEdits();
        storage.replace(TextRange{at, length}, replacement);
        const AttributedText::Edits change = *storage.edits();
        styler.restyle(storage, palette, fonts, change.range, change.changeInLength);
        if (!equalsWhole(storage, palette)) std::abort();
    }
    return 0;
}
