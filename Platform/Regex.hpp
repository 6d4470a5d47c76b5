#pragma once

#include <unicode/regex.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/TextRange.hpp"

namespace tolva {

// A regular expression over UTF-16 text, with ICU's syntax. Build each fixed pattern once per
// process (a function-local static); a pattern that fails to compile aborts the program. A
// compiled pattern is shared by all threads; each use makes its own matcher.
class Regex {
  public:
    struct Match {
        // One range per group, group 0 first; a group that did not take part has no value.
        std::vector<std::optional<TextRange>> groups;

        TextRange range() const { return *groups[0]; }
        std::optional<TextRange> group(std::size_t index) const {
            return index < groups.size() ? groups[index] : std::nullopt;
        }
    };

    explicit Regex(std::u16string_view pattern, uint32_t flags = 0);

    // A matcher over `input`; the input must outlive it.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& input) const;

    // The first match at or after `from`, or none.
    std::optional<Match> firstMatch(std::u16string_view text, std::size_t from = 0) const;
    // Every match, left to right, as ICU's find() walks them.
    std::vector<Match> allMatches(std::u16string_view text) const;
    // Whether the pattern matches the whole text.
    bool matchesWhole(std::u16string_view text) const;
    // Whether the pattern matches somewhere in the text.
    bool isFound(std::u16string_view text) const { return firstMatch(text).has_value(); }

  private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace tolva
