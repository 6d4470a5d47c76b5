/*
 * Wraps ICU's compiled patterns for UTF-16 text. The constructor compiles once; each search then
 * makes its own matcher over the text, so calls share only the pattern. matchOf turns the
 * matcher's current match into ranges that no longer depend on the matcher. A search that ICU
 * fails with an error counts as no match.
 */
#include "Platform/Regex.hpp"

#include <cstdlib>

#include "Platform/Unicode.hpp"

namespace tolva {

namespace {
Regex::Match matchOf(const icu::RegexMatcher& matcher) {
    Regex::Match match;
    const int32_t count = matcher.groupCount();
    match.groups.reserve(static_cast<std::size_t>(count) + 1);
    for (int32_t group = 0; group <= count; ++group) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = matcher.start(group, status);
        const int32_t end = matcher.end(group, status);
        // ICU gives -1 as the start of a group that took no part; the empty entry keeps later
        // groups at their own index.
        if (U_FAILURE(status) || start < 0) {
            match.groups.emplace_back(std::nullopt);
        } else {
            // The second value is a length: a group from 3 to 7 becomes {3, 4}.
            match.groups.emplace_back(
                TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
        }
    }
    return match;
}
}  // namespace

Regex::Regex(std::u16string_view pattern, uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    pattern_.reset(icu::RegexPattern::compile(unicode::alias(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !pattern_) std::abort();
}

std::unique_ptr<icu::RegexMatcher> Regex::matcher(const icu::UnicodeString& input) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> made(pattern_->matcher(input, status));
    if (U_FAILURE(status) || !made) std::abort();
    return made;
}

std::optional<Regex::Match> Regex::firstMatch(std::u16string_view text, std::size_t from) const {
    // A named local, because the matcher refers to its input instead of copying it.
    const icu::UnicodeString input = unicode::alias(text);
    auto found = matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    // A start equal to the length is still searched, so an empty match at the end can be found.
    if (from > text.size()) return std::nullopt;
    if (!found->find(static_cast<int64_t>(from), status) || U_FAILURE(status)) return std::nullopt;
    return matchOf(*found);
}

std::vector<Regex::Match> Regex::allMatches(std::u16string_view text) const {
    const icu::UnicodeString input = unicode::alias(text);
    auto found = matcher(input);
    std::vector<Match> matches;
    while (found->find()) matches.push_back(matchOf(*found));
    return matches;
}

bool Regex::matchesWhole(std::u16string_view text) const {
    const icu::UnicodeString input = unicode::alias(text);
    auto found = matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    const bool matched = found->matches(status);
    return U_SUCCESS(status) && matched;
}

}  // namespace tolva
