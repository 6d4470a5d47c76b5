/*
 * Checks that matches are reported in UTF-16 units, that an optional group may be absent, and that
 * one compiled pattern can be used by several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/Regex.hpp"

using tolva::Regex;
using tolva::TextRange;

TEST(Regex, MatchesReportUTF16RangesAndGroups) {
    static const Regex pattern(u"(\\w+)(?:=(\\d+))?");
    const auto matches = pattern.allMatches(u"\U0001F600 ab=12 cd");
    ASSERT_EQ(matches.size(), 2u);
    // The emoji takes two units and the space one, so "ab=12" starts at 3 and its digits at 6.
    EXPECT_EQ(matches[0].range(), (TextRange{3, 5}));
    EXPECT_EQ(matches[0].group(2), (TextRange{6, 2}));
    EXPECT_EQ(matches[1].range(), (TextRange{9, 2}));
    EXPECT_FALSE(matches[1].group(2).has_value());
    EXPECT_TRUE(Regex(u"a+").matchesWhole(u"aaa"));
    EXPECT_FALSE(Regex(u"a+").matchesWhole(u"aab"));
    // The search starts at the space, but the range still counts from the beginning of the text.
    EXPECT_EQ(pattern.firstMatch(u"ab cd", 2)->range(), (TextRange{3, 2}));
}

TEST(Regex, OnePatternServesManyThreads) {
    static const Regex pattern(u"[0-9]+");
    std::vector<std::thread> threads;
    std::vector<std::size_t> counts(8);
    for (std::size_t t = 0; t < counts.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) counts[t] += pattern.allMatches(u"1 22 333 x 4").size();
        });
    }
    for (auto& thread : threads) thread.join();
    // Four numbers in each of 500 rounds.
    for (std::size_t count : counts) EXPECT_EQ(count, 2000u);
}

TEST(RegexDeathTest, BadFixedPatternAborts) { EXPECT_DEATH(Regex(u"(unclosed"), ""); }
