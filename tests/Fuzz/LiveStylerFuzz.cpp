// Arbitrary UTF-16 text (unpaired surrogates, lone CRs and all) and one edit: every range of
// both signatures lies inside its text, the dirty region lies inside the new text, and
// concealment over any range only hides markup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/Editing/LiveStyler.hpp"

namespace {

using namespace tolva;

void checkInside(const LiveStyler::Parsed& parsed, std::size_t length) {
    for (const auto* list : {&parsed.signature.blocks, &parsed.signature.nodes}) {
        for (const LiveStyler::Block& b : *list) {
            if (b.range.location > length || b.range.length > length - b.range.location)
                std::abort();
        }
    }
    for (const auto& top : parsed.topLevel) {
        if (top.range.end() > length) std::abort();
    }
    if (!parsed.plain && parsed.map.length != length) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const std::size_t location = static_cast<std::size_t>(data[0] | data[1] << 8);
    const std::size_t length = data[2] % 16;
    const std::size_t inserted = data[3] % 8;
    data += 4;
    size -= 4;
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
        // Keep Markdown punctuation and line ends frequent.
        if (text[i] >= 0x100 && text[i] < 0x180) text[i] = u"#*_`>-[]()!|~\n\r \t"[text[i] % 17];
    }

    const auto before = LiveStyler::parse(text);
    checkInside(before, text.size());

    const std::size_t at = std::min(location, text.size());
    const std::size_t cut = std::min(length, text.size() - at);
    std::u16string after = text;
    after.replace(at, cut, std::u16string(inserted, u'*'));
    const auto now = LiveStyler::parse(after);
    checkInside(now, after.size());
    if (const auto region = LiveStyler::dirtyRegion(before.signature, now.signature, {at, cut},
                                                    inserted, after.size())) {
        if (region->end() > after.size()) std::abort();
    }

    AttributedText storage(after);
    for (const auto& block : now.signature.nodes) {
        if (block.kind == "Emphasis") storage.add(key::mdMarker, true, {block.range.location, 1});
    }
    LiveStyler::conceal(storage, {location % (after.size() + 1), length * 8}, {at, inserted});
    for (const auto& run : storage.runs(key::mdHidden, {0, storage.length()})) {
        if (!run.value) continue;
        for (const auto& marker : storage.runs(key::mdMarker, run.range)) {
            if (!marker.value) std::abort();
        }
    }
    return 0;
}
