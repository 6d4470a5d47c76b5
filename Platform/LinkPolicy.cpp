/*
 * Compares a scheme with a short fixed list, through one template that serves both UTF-8 and
 * UTF-16 text.
 */
#include "Platform/LinkPolicy.hpp"

#include <array>

namespace tolva {

namespace {

// Names here must be lower case, because sameName folds only the scheme's letters.
constexpr std::array<std::string_view, 3> allowed = {"http", "https", "mailto"};

// ASCII letters compared without case; no other character folds onto these names.
template <class Char>
bool sameName(std::basic_string_view<Char> scheme, std::string_view name) {
    // Whole names only: neither "httpx" nor an empty scheme matches "http".
    if (scheme.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        Char c = scheme[i];
        // "HTTP" becomes "http" whatever the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c + ('a' - 'A'));
        if (c != static_cast<Char>(name[i])) return false;
    }
    return true;
}

template <class Char>
bool allows(std::basic_string_view<Char> scheme) {
    for (std::string_view name : allowed) {
        if (sameName(scheme, name)) return true;
    }
    return false;
}

}  // namespace

bool LinkPolicy::allowsScheme(std::string_view scheme) { return allows(scheme); }
bool LinkPolicy::allowsScheme(std::u16string_view scheme) { return allows(scheme); }

}  // namespace tolva
