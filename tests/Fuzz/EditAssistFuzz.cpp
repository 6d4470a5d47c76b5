// Arbitrary UTF-16 text (unpaired surrogates, CR, LF and all) with an arbitrary selection:
// every edit must replace a range inside the text and leave a selection inside the new text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/Editing/EditAssist.hpp"

namespace {

void check(std::u16string_view text, const tolva::EditAssist::Edit& edit) {
    if (edit.range.location > text.size() ||
        edit.range.length > text.size() - edit.range.location) {
        std::abort();
    }
    const std::size_t after = text.size() - edit.range.length + edit.text.size();
    if (edit.selection.location > after ||
        edit.selection.length > after - edit.selection.location) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const tolva::TextRange selection{static_cast<std::size_t>(data[0] | data[1] << 8) % 80,
                                     static_cast<std::size_t>(data[2] | data[3] << 8) % 80};
    const uint8_t operation = data[4];
    std::u16string text;
    // Small bytes stand for the characters that matter here; a pair of bytes for any other unit.
    static constexpr char16_t common[] = u" \t\n\r-*+.)>[]xX019a";
    for (std::size_t i = 5; i < size; ++i) {
        if (data[i] < 0x80 && i + 1 < size) {
            text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
            ++i;
        } else {
            text += common[data[i] % (sizeof common / sizeof common[0] - 1)];
        }
    }
    switch (operation % 4) {
        case 0:
            if (auto edit = tolva::EditAssist::newline(text, selection)) check(text, *edit);
            break;
        case 1:
        case 2:
            if (auto edit = tolva::EditAssist::indent(text, selection, operation % 4 == 2))
                check(text, *edit);
            break;
        default:
            check(text,
                  tolva::EditAssist::toggleWrap(text, selection, operation & 0x80 ? u"**" : u"*"));
    }
    return 0;
}
