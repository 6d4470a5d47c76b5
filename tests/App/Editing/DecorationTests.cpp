/*
 * Checks the text form of decorations in both directions, and the colour taken from a quote's
 * text. A table of good and malformed texts fixes what parse accepts, a round trip shows that
 * stored() writes what parse can read, and two literal checks fix the written form itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "App/Editing/Decoration.hpp"

namespace {

using tolva::Color;
using tolva::Decoration;

TEST(Decoration, ParsesTheStoredTexts) {
    struct Case {
        const char* stored;
        std::optional<Decoration> expected;
    };
    // The depth is not limited to positive numbers: "-1" stays -1, and one plus sign is accepted.
    // 99999999999 is all digits but too large for a 32-bit integer, and it gets the fallback depth
    // of 1. Parts after the colour are ignored.
    const Case cases[] = {
        {"code", Decoration::code()},
        {"hr", Decoration::rule()},
        {"bullet", Decoration::bullet()},
        {"box", Decoration::box(false)},
        {"boxOn", Decoration::box(true)},
        {"quote:1:#d6d5d1", Decoration::quote(1, "#d6d5d1")},
        {"quote:3:#d19a2a", Decoration::quote(3, "#d19a2a")},
        // Empty parts are dropped before the depth and colour are picked.
        {"quote::2::#abcdef", Decoration::quote(2, "#abcdef")},
        {"quote:2:#abcdef:more", Decoration::quote(2, "#abcdef")},
        // A depth that is not a decimal integer reads as 1.
        {"quote:deep:#abcdef", Decoration::quote(1, "#abcdef")},
        {"quote:2x:#abcdef", Decoration::quote(1, "#abcdef")},
        {"quote:++2:#abcdef", Decoration::quote(1, "#abcdef")},
        {"quote:99999999999:#abcdef", Decoration::quote(1, "#abcdef")},
        {"quote:+2:#abcdef", Decoration::quote(2, "#abcdef")},
        {"quote:-1:#abcdef", Decoration::quote(-1, "#abcdef")},
        // Too few parts, other words, other letter case: nothing to draw.
        {"quote:2", std::nullopt},
        {"quote:", std::nullopt},
        {"quote", std::nullopt},
        {"quotes:1:#abcdef", std::nullopt},
        {"Code", std::nullopt},
        {"box ", std::nullopt},
        {"boxon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Decoration> parsed = Decoration::parse(c.stored);
        // Must stop the test on a mismatch, because the comparison below dereferences both
        // optionals.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.stored;
        if (parsed) {
            EXPECT_EQ(*parsed, *c.expected) << c.stored;
        }
    }
}

TEST(Decoration, StoredTextsReadBackAsWritten) {
    for (const Decoration& d :
         {Decoration::code(), Decoration::rule(), Decoration::bullet(), Decoration::box(false),
          Decoration::box(true), Decoration::quote(2, "#d6d5d1")}) {
        const std::optional<Decoration> back = Decoration::parse(d.stored());
        ASSERT_TRUE(back) << d.stored();
        EXPECT_EQ(*back, d);
    }
    // A round trip would also pass if writer and reader changed together, so the exact texts are
    // pinned too.
    EXPECT_EQ(Decoration::quote(2, "#d6d5d1").stored(), "quote:2:#d6d5d1");
    EXPECT_EQ(Decoration::box(true).stored(), "boxOn");
}

TEST(Decoration, QuoteBarColourIsReadFromItsText) {
    // Each pair of hex digits is divided by 255: ff gives 1, 80 gives 128/255 and 00 gives 0, with
    // alpha 1.
    EXPECT_EQ(Decoration::quote(1, "#ff8000").barColour(), (Color{1, 128 / 255.0, 0, 1}));
    // A text that is no colour is kept by the quote and reads as opaque black.
    EXPECT_EQ(Decoration::quote(1, "nonsense").barColour(), (Color{0, 0, 0, 1}));
}

}  // namespace
