#include <gtest/gtest.h>

#include "Platform/FontMetrics.hpp"

namespace {

using tolva::FontDescription;
using tolva::FontMetrics;

TEST(FontMetrics, HeightsLieInTheirOrderAndScaleWithTheSize) {
    for (const char* family : {"Sans", "Monospace", "No Such Family"}) {
        const FontMetrics small = FontMetrics::of(FontDescription{family, {}, 16, 400, false});
        const FontMetrics large = FontMetrics::of(FontDescription{family, {}, 32, 400, false});
        // An x sits below the capitals, which sit below the ascent; a font is as tall as it
        // is large, give or take its line gap.
        EXPECT_GT(small.xHeight, 16 * 0.3) << family;
        EXPECT_LT(small.xHeight, small.capHeight) << family;
        EXPECT_LT(small.capHeight, small.ascent) << family;
        EXPECT_GT(small.descent, 0) << family;
        EXPECT_GT(small.ascent + small.descent, 16 * 0.9) << family;
        EXPECT_LT(small.ascent + small.descent, 16 * 1.6) << family;
        EXPECT_NEAR(large.xHeight, 2 * small.xHeight, 0.5) << family;
        EXPECT_NEAR(large.capHeight, 2 * small.capHeight, 0.5) << family;
    }
}

}  // namespace
