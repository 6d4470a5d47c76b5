/*
 * Checks the conversion between UTF-16 offsets and code point offsets against a slow count that
 * walks the text. One test uses fixed positions around surrogate pairs; the other applies random
 * edits to a string and to the offsets table in step, then compares the table with a fresh one and
 * with the count.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "App/Editing/CodePointOffsets.hpp"

using tolva::CodePointOffsets;
using tolva::TextRange;

namespace {

// The plain definition: walk the text and count code points.
std::size_t countCodePoints(const std::u16string& text, std::size_t utf16) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf16 && i < text.size(); ++i) {
        // Only a low surrogate right after a high one is skipped, so a pair counts once and a lone
        // surrogate counts as one.
        const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
        const bool afterHigh = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
        if (!(low && afterHigh)) ++n;
    }
    return n;
}

TEST(CodePointOffsets, ConvertsAroundPairsBothWays) {
    // "a😀b𝒳c": pairs at units 1 and 4.
    const std::u16string text = u"a\U0001F600b\U0001D4B3c";
    CodePointOffsets offsets(text);
    EXPECT_EQ(offsets.pairs(), 2u);
    // Each complete pair before an offset takes one off: unit 7 has two pairs before it, giving 5.
    struct Case {
        std::size_t utf16, codePoints;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {6, 4}, {7, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(offsets.toCodePoints(c.utf16), c.codePoints) << c.utf16;
        EXPECT_EQ(offsets.toUTF16(c.codePoints), c.utf16) << c.codePoints;
    }
    // Inside a pair counts as its start.
    EXPECT_EQ(offsets.toCodePoints(2), 1u);
    // A lone surrogate is one character.
    CodePointOffsets lone(u"\xD800x\xDC00");
    EXPECT_EQ(lone.pairs(), 0u);
    EXPECT_EQ(lone.toCodePoints(3), 3u);
}

TEST(CodePointOffsets, EditsKeepTheTableEqualToAFreshRead) {
    // The fixed seed makes a failing step repeatable.
    std::mt19937 random(7);
    const std::u16string pieces[] = {u"x", u"\U0001F600", u"\u00e9", u"\r\n", u"\U0001D4B3y", u""};
    std::u16string text = u"start \U0001F600 end";
    CodePointOffsets offsets(text);
    for (int step = 0; step < 2000; ++step) {
        // Edit whole characters only, as the buffer does.
        auto boundary = [&](std::size_t at) {
            if (at > 0 && at < text.size() && text[at] >= 0xDC00 && text[at] <= 0xDFFF) --at;
            return at;
        };
        const std::size_t lo = boundary(random() % (text.size() + 1));
        // Removes at most four units. At the end of the text the modulus is 1, so the edit is a
        // pure insertion.
        const std::size_t hi =
            boundary(lo + random() % std::min<std::size_t>(text.size() - lo + 1, 5));
        const std::u16string& inserted = pieces[random() % std::size(pieces)];
        const TextRange range{lo, std::max(hi, lo) - lo};
        text.replace(range.location, range.length, inserted);
        offsets.replace(range, inserted);
        const CodePointOffsets fresh(text);
        ASSERT_EQ(offsets.pairs(), fresh.pairs()) << step;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            // Inside a pair the two sides differ by design: the count has already taken the high
            // half as a character, while the table answers with the pair's start.
            if (i > 0 && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) continue;
            ASSERT_EQ(offsets.toCodePoints(i), countCodePoints(text, i)) << step << " at " << i;
        }
        const std::size_t chars = countCodePoints(text, text.size());
        for (std::size_t c = 0; c <= chars; ++c) {
            // Checks the way back by counting up to the returned offset, which must give the same
            // character number.
            ASSERT_EQ(countCodePoints(text, offsets.toUTF16(c)), c) << step << " char " << c;
        }
    }
}

}  // namespace
