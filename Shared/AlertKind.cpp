/*
 * Matches a block quote's first text against five alert names after trimming blanks and
 * lowercasing; the UTF-8 overload converts and delegates.
 */
#include "Shared/AlertKind.hpp"

#include <algorithm>
#include <array>

#include "Platform/Unicode.hpp"

namespace tolva {

std::optional<std::string_view> AlertKind::of(std::u16string_view text) {
    static constexpr std::array<std::string_view, 5> kinds = {"note", "tip", "important", "warning",
                                                              "caution"};
    const std::u16string marker = unicode::lowercased(unicode::trimBlanks(text));
    if (marker.size() < 4 || marker.compare(0, 2, u"[!") != 0 || marker.back() != u']') {
        return std::nullopt;
    }
    // Drops "[!" and "]": "[!note]" has 7 units, so 4 remain.
    const std::u16string_view name = std::u16string_view(marker).substr(2, marker.size() - 3);
    for (std::string_view kind : kinds) {
        if (name.size() == kind.size() && std::equal(kind.begin(), kind.end(), name.begin())) {
            // Views a string literal, so the result outlives the argument.
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> AlertKind::of(std::string_view utf8) {
    return of(unicode::fromUTF8(utf8));
}

}  // namespace tolva
