/*
 * Checks the overlap and the union of two text ranges, each case in both directions, since neither
 * result may depend on the order.
 */
#include <gtest/gtest.h>

#include "Platform/TextRange.hpp"

using tolva::TextRange;

TEST(TextRange, OverlapAndUnion) {
    struct Case {
        const char* name;
        TextRange a, b;
        std::size_t overlap;
        TextRange united;
    };
    // Ranges are start and length: {0, 2} and {5, 2} end at 2 and 7, so their union {0, 7} also
    // covers the gap.
    const Case cases[] = {
        {"apart", {0, 2}, {5, 2}, 0, {0, 7}},        {"touching", {0, 3}, {3, 2}, 0, {0, 5}},
        {"sharing one", {0, 4}, {3, 2}, 1, {0, 5}},  {"inside", {2, 8}, {4, 2}, 2, {2, 8}},
        {"empty inside", {2, 8}, {4, 0}, 0, {2, 8}}, {"same", {1, 3}, {1, 3}, 3, {1, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.overlap(c.b), c.overlap) << c.name;
        EXPECT_EQ(c.b.overlap(c.a), c.overlap) << c.name;
        EXPECT_EQ(c.a.united(c.b), c.united) << c.name;
        EXPECT_EQ(c.b.united(c.a), c.united) << c.name;
    }
}
