// Arbitrary UTF-16 text (unpaired surrogates, lone CRs and all) styled whole, then one edit
// restyled over its dirty region only: the storage must equal a whole restyle of the new text,
// and no marker may cover a carriage return or a line feed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/LiveStyler.hpp"

namespace {

using namespace tolva;

const LiveStyle& style() {
    static const LiveStyle s{AppTheme(AppTheme::roast).palette(),
                             FontSettings{TextFont::system, CodeFont::sfMono, 15}};
    return s;
}

AttributedText styledWhole(const std::u16string& text) {
    AttributedText storage(text);
    LiveStyler::apply(storage, LiveStyler::parse(text), {0, text.size()}, style());
    return storage;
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
        // Keep Markdown punctuation, line ends and blanks frequent.
        if (text[i] >= 0x100 && text[i] < 0x200) {
            text[i] = u"#*_`>-[]()!|~$:\\<\n\r \t1x"[text[i] % 23];
        }
    }

    AttributedText storage = styledWhole(text);
    const LiveStyler::Signature before = LiveStyler::parse(text).signature;

    const std::size_t at = std::min(location, text.size());
    const TextRange edit{at, std::min(length, text.size() - at)};
    const std::u16string replacement = std::u16string(u"`*#>\n- [x]").substr(0, inserted);
    storage.replace(edit, replacement);

    const LiveStyler::Parsed now = LiveStyler::parse(storage.string());
    const TextRange region =
        LiveStyler::dirtyRegion(before, now.signature, edit, replacement.size(), storage.length())
            .value_or(TextRange{0, storage.length()});
    LiveStyler::apply(storage, now, region, style());

    const TextRange all{0, storage.length()};
    if (!(storage.attributeRuns(all) == styledWhole(storage.string()).attributeRuns(all))) {
        std::abort();
    }
    for (const auto& run : storage.runs(key::mdMarker, all)) {
        if (!run.value) continue;
        for (std::size_t i = run.range.location; i < run.range.end(); ++i) {
            if (storage.string()[i] == u'\r' || storage.string()[i] == u'\n') std::abort();
        }
    }
    return 0;
}
