/*
 * Covers the text helpers between UTF-8 and UTF-16: conversion both ways with replacement of
 * malformed input, the length of a conversion, the boundaries of characters as a reader sees them,
 * and character classes, normalization and trimming. Positions are UTF-16 units, so a character
 * outside the Basic Multilingual Plane takes two.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Unicode.hpp"

using namespace tolva::unicode;

namespace {
// Walks from boundary to boundary with next() and adds the end of the text, so an empty text gives
// just {0}. The loop ends only if next() moves forward each time.
std::vector<std::size_t> boundaries(std::u16string_view text) {
    Characters characters(text);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < text.size(); i = characters.next(i)) found.push_back(i);
    found.push_back(text.size());
    return found;
}
}  // namespace

TEST(Unicode, UTF8RoundTripAndReplacement) {
    EXPECT_EQ(fromUTF8("a\xC3\xA9\xF0\x9F\x98\x80"), u"a\u00E9\U0001F600");
    EXPECT_EQ(toUTF8(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    // A bad byte and a cut sequence each become one U+FFFD.
    EXPECT_EQ(fromUTF8("a\xFFz\xE2\x82"), u"a\uFFFDz\uFFFD");
    // A lone surrogate has no UTF-8 form and becomes the three bytes of U+FFFD.
    EXPECT_EQ(toUTF8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_TRUE(isValidUTF8("plain \xC3\xA9"));
    // C0 AF is an overlong form of the slash, which UTF-8 forbids although its bit pattern could
    // be decoded.
    EXPECT_FALSE(isValidUTF8("\xC0\xAF"));
    // ED A0 80 would decode to the surrogate U+D800, which is not allowed in UTF-8.
    EXPECT_FALSE(isValidUTF8("\xED\xA0\x80"));
    EXPECT_EQ(utf8Length(u"a\u00E9\u20AC\U0001F600"), 1u + 2u + 3u + 4u);
}

// ASCII is converted four units at a time: every kind of unit, at every place around that
// step, converts as it does alone.
TEST(Unicode, UTF8ConversionAtEveryPlaceInARun) {
    struct Case {
        const char* name;
        std::u16string unit;
        std::string bytes;
    };
    const Case cases[] = {
        {"ASCII", u"z", "z"},
        {"NUL", std::u16string(1, u'\0'), std::string(1, '\0')},
        {"DEL, the last ASCII unit", u"\u007F", "\x7F"},
        {"first two-byte unit", u"\u0080", "\xC2\x80"},
        {"last two-byte unit", u"\u07FF", "\xDF\xBF"},
        {"three-byte unit", u"\u20AC", "\xE2\x82\xAC"},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"unpaired high surrogate", std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
        {"unpaired low surrogate", std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},
        {"low before high is two replacements", std::u16string{char16_t(0xDE00), char16_t(0xD83D)},
         "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // Zero to nine units in front put the tested unit at each of the four places of a step,
        // after none, one or two full steps. The units behind it let a run end at once, after one
        // unit, or go on for more than a step.
        for (std::size_t before = 0; before <= 9; ++before) {
            for (std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
                const std::u16string text =
                    std::u16string(before, u'a') + c.unit + std::u16string(after, u'b');
                const std::string expected =
                    std::string(before, 'a') + c.bytes + std::string(after, 'b');
                EXPECT_EQ(toUTF8(text), expected) << c.name << " after " << before;
                // The computed length has to equal the size of the real conversion, replacements
                // included: an unpaired surrogate counts as 3.
                EXPECT_EQ(utf8Length(text), expected.size()) << c.name << " after " << before;
            }
        }
    }
    // A high surrogate at the end of the text, right after a full step of ASCII.
    EXPECT_EQ(toUTF8(u"abcd" + std::u16string(1, char16_t(0xD800))), "abcd\xEF\xBF\xBD");
    EXPECT_EQ(toUTF8(u""), "");
}

TEST(Unicode, CharactersJoinCRLFCombiningMarksAndEmoji) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        {"ascii", u"ab", {0, 1, 2}},
        {"crlf is one", u"a\r\nb", {0, 1, 3, 4}},
        {"lone cr and lf", u"\r\r\n\n", {0, 1, 3, 4}},
        {"combining mark", u"e\u0301x", {0, 2, 3}},
        {"surrogate pair", u"\U0001F600a", {0, 2, 3}},
        {"flag", u"\U0001F1E9\U0001F1EAx", {0, 4, 5}},
        {"empty", u"", {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(boundaries(c.text), c.expected) << c.name;

    // The units are a, CR, LF, e and the accent, at 0 to 4. From the end at 5 the step back skips
    // the accent to 3, and from 3 it skips the line feed to 1.
    Characters characters(u"a\r\ne\u0301");
    EXPECT_EQ(characters.previous(5), 3u);
    EXPECT_EQ(characters.previous(3), 1u);
    EXPECT_EQ(characters.previous(1), 0u);
}

TEST(Unicode, CharacterTests) {
    EXPECT_TRUE(isLetter(U'\u00E9'));
    EXPECT_TRUE(isLetter(U'\u4E2D'));
    EXPECT_FALSE(isLetter(U'1'));
    EXPECT_TRUE(isNumber(U'\u0663'));  // Arabic-Indic three
    EXPECT_TRUE(isNumber(U'\u00BD'));
    EXPECT_TRUE(isWhitespace(U'\u2028'));
    EXPECT_TRUE(isBlank(U'\u00A0'));
    EXPECT_FALSE(isBlank(U'\n'));
    EXPECT_TRUE(isUppercase(U'\u00C9'));
    EXPECT_FALSE(isUppercase(U'\u00E9'));
    EXPECT_EQ(lowercased(u"\u00C9T\u00C9"), u"\u00E9t\u00E9");
    EXPECT_EQ(nfc(u"e\u0301"), u"\u00E9");
    EXPECT_EQ(trimBlanks(u" \t\u3000x y\u00A0 "), u"x y");
    // Line ends are not blanks, so trimBlanks() stops at them, while trimWhitespace() below
    // removes them as well.
    EXPECT_EQ(trimBlanks(u"\nx\n"), u"\nx\n");
    EXPECT_EQ(trimWhitespace(u"\n x \r\n"), u"x");
}
