/*
 * Checks the side inset that centres a column of limited width, with its minimum and its rounding,
 * and the threshold above which a new inset counts as a change.
 */
#include <gtest/gtest.h>

#include "App/Editing/TextColumn.hpp"

namespace tolva {
namespace {

TEST(TextColumn, InsetCentresTheColumn) {
    const TextColumn code{760, 28};
    struct Case {
        double width;
        double inset;
    };
    // At 1001 the spare 241 points halve to 120.5, which rounds up to 121; at 900.5 the half is
    // 70.25, which gives 70.
    const Case cases[] = {
        {0, 28},     {500, 28},   {760, 28},   {816, 28},   {817, 29},
        {1000, 120}, {1001, 121}, {1400, 320}, {900.5, 70}, {-40, 28},
    };
    for (const Case& c : cases) EXPECT_EQ(code.inset(c.width), c.inset) << c.width;
    // The live editor's column: 765 points give 32.5, rounded up.
    EXPECT_EQ((TextColumn{700, 32}.inset(765)), 33);
}

TEST(TextColumn, HalfAPointOrLessIsNoChange) {
    struct Case {
        double current;
        double next;
        bool changes;
    };
    const Case cases[] = {
        {28, 28, false}, {28, 28.5, false}, {28.5, 28, false},
        {28, 29, true},  {29, 28, true},    {0, 120, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextColumn::changes(c.current, c.next), c.changes) << c.current << " " << c.next;
    }
}

}  // namespace
}  // namespace tolva
