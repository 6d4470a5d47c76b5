/*
 * Judges a link destination by its scheme on a compacted copy, yet returns the trimmed text with
 * its inner blanks kept. The UTF-8 overload converts, runs the same check and converts back.
 */
#include "Shared/SafeURL.hpp"

#include "Platform/LinkPolicy.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

std::optional<std::u16string> SafeURL::of(std::optional<std::u16string_view> destination) {
    if (!destination || destination->empty()) return std::nullopt;
    const std::u16string_view trimmed = unicode::trimWhitespace(*destination);

    // The scheme is judged with every blank, line break and C0 control taken out, so that
    // "java\tscript:" cannot pass as a relative path.
    std::u16string compact;
    compact.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size();) {
        const char32_t c = unicode::codePointAt(trimmed, i);
        // A code point above 0xFFFF fills two UTF-16 units, so both are copied and skipped
        // together.
        const std::size_t width = c > 0xFFFF ? 2 : 1;
        if (c > 0x1F && !unicode::isWhitespace(c)) compact.append(trimmed.substr(i, width));
        i += width;
    }

    const std::size_t colon = compact.find(u':');
    if (colon == std::u16string::npos) return std::u16string(trimmed);
    const std::u16string_view scheme = std::u16string_view(compact).substr(0, colon);
    // A colon after a slash, question mark or hash belongs to the path, query or fragment: "a/b:c"
    // has "a/b" before its colon and passes as relative.
    if (scheme.find_first_of(u"/?#") != std::u16string::npos) return std::u16string(trimmed);
    if (LinkPolicy::allowsScheme(scheme)) return std::u16string(trimmed);
    return std::nullopt;
}

std::optional<std::string> SafeURL::of(std::optional<std::string_view> destination) {
    if (!destination) return std::nullopt;
    auto safe = of(std::optional<std::u16string_view>(unicode::fromUTF8(*destination)));
    if (!safe) return std::nullopt;
    return unicode::toUTF8(*safe);
}

}  // namespace tolva
