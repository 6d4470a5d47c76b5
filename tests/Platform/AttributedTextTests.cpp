#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Platform/AttributedText.hpp"

namespace tolva {
namespace {

// Keys of the application's own, as the editor defines them.
constexpr FlagKey<0> marker{"test.marker"};
constexpr FlagKey<1> hidden{"test.hidden"};
constexpr TextKey<0> deco{"test.deco"};
constexpr TextKey<1> link{"test.link"};

const Color red{1, 0, 0, 1};
const Color blue{0, 0, 1, 1};

// "aaBBcc" with foreground red on "aa", blue on "BB", none on "cc".
AttributedText threeRuns() {
    AttributedText text(u"aaBBcc");
    text.add(key::foreground, red, {0, 2});
    text.add(key::foreground, blue, {2, 2});
    return text;
}

std::string describe(const AttributedText& text) {
    std::string out;
    for (const auto& run : text.runs(key::foreground, {0, text.length()})) {
        out += std::to_string(run.range.location) + "+" + std::to_string(run.range.length);
        out += !run.value ? "-" : *run.value == red ? "R" : *run.value == blue ? "B" : "?";
        out += ' ';
    }
    return out;
}

TEST(AttributedText, PlainInsertedTextTakesTheNeighbouringAttributes) {
    struct Case {
        const char* name;
        TextRange range;
        std::u16string text;
        std::u16string string;
        std::string runs;
    };
    const Case cases[] = {
        {"replacing takes the first replaced character",
         {1, 2},
         u"xyz",
         u"axyzBcc",
         "0+4R 4+1B 5+2- "},
        {"replacing starting in a blue run", {2, 3}, u"x", u"aaxc", "0+2R 2+1B 3+1- "},
        {"inserting takes the character before", {2, 0}, u"xy", u"aaxyBBcc", "0+4R 4+2B 6+2- "},
        {"inserting at the very start takes the character after",
         {0, 0},
         u"xy",
         u"xyaaBBcc",
         "0+4R 4+2B 6+2- "},
        {"inserting at the end takes the last character",
         {6, 0},
         u"x",
         u"aaBBccx",
         "0+2R 2+2B 4+3- "},
        {"deleting a whole run merges nothing else", {2, 2}, u"", u"aacc", "0+2R 2+2- "},
        {"deleting across runs", {1, 4}, u"", u"ac", "0+1R 1+1- "},
        {"deleting everything", {0, 6}, u"", u"", ""},
        {"a range past the end is clamped", {5, 100}, u"z", u"aaBBcz", "0+2R 2+2B 4+2- "},
    };
    for (const Case& c : cases) {
        AttributedText text = threeRuns();
        text.replace(c.range, c.text);
        EXPECT_EQ(text.string(), c.string) << c.name;
        EXPECT_EQ(describe(text), c.runs) << c.name;
    }
}

TEST(AttributedText, DeletingARunBetweenEqualRunsMergesThem) {
    AttributedText text(u"aaBBaa");
    text.add(key::foreground, red, {0, 6});
    text.add(key::foreground, blue, {2, 2});
    text.replace({2, 2}, u"");
    EXPECT_EQ(describe(text), "0+4R ");
}

TEST(AttributedText, InsertionIntoEmptyTextCarriesNothingAndGivenAttributesWin) {
    AttributedText text;
    text.replace({0, 0}, u"abc");
    EXPECT_EQ(text.attributes(0), TextAttributes{});
    TextAttributes typing;
    typing.foreground = blue;
    link.of(typing) = "x";
    AttributedText styled = threeRuns();
    styled.replace({1, 0}, u"zz", typing);
    EXPECT_EQ(styled.string(), u"azzaBBcc");
    EXPECT_EQ(styled.attributes(1), typing);
    EXPECT_EQ(describe(styled), "0+1R 1+2B 3+1R 4+2B 6+2- ");
    EXPECT_EQ(styled.value(link, 3), std::nullopt);
}

TEST(AttributedText, SetAddAndRemoveOverRanges) {
    AttributedText text(u"0123456789");
    TextAttributes base;
    base.foreground = red;
    base.ligature = 1;
    text.setAttributes(base, {0, 10});

    TextAttributes extra;
    marker.of(extra) = true;
    extra.foreground = blue;
    text.addAttributes(extra, {2, 3});  // keeps the ligature
    EXPECT_EQ(text.value(key::ligature, 3), 1);
    EXPECT_EQ(text.value(key::foreground, 3), blue);

    TextAttributes only;
    deco.of(only) = "code";
    text.setAttributes(only, {3, 4});  // removes everything else there
    EXPECT_EQ(text.attributes(4), only);
    EXPECT_EQ(text.value(marker, 2), true);

    text.remove(deco, {0, 10});
    EXPECT_EQ(text.runs(deco, {0, 10}).size(), 1u);
    EXPECT_FALSE(text.runs(deco, {0, 10})[0].value);
}

TEST(AttributedText, ValueAndEffectiveRange) {
    AttributedText text = threeRuns();
    TextRange effective;
    EXPECT_EQ(text.value(key::foreground, 3, &effective), blue);
    EXPECT_EQ(effective, (TextRange{2, 2}));
    EXPECT_EQ(text.value(key::foreground, 5, &effective), std::nullopt);
    EXPECT_EQ(effective, (TextRange{4, 2}));
    EXPECT_EQ(text.value(key::foreground, 6, &effective), std::nullopt);
    EXPECT_EQ(effective, (TextRange{6, 0}));

    // Setting a run to its neighbour's value merges them into one longest range.
    text.add(key::foreground, red, {2, 2});
    EXPECT_EQ(text.value(key::foreground, 3, &effective), red);
    EXPECT_EQ(effective, (TextRange{0, 4}));

    // The dictionary's effective range is where no key changes.
    text.add(marker, true, {1, 2});
    text.attributes(1, &effective);
    EXPECT_EQ(effective, (TextRange{1, 2}));
}

TEST(AttributedText, RunsAreCutToTheRangeAndEqualNeighboursMerge) {
    AttributedText text(u"abcdefgh");
    text.add(marker, true, {1, 2});
    text.add(marker, true, {3, 2});  // touches the first: one run
    const auto runs = text.runs(marker, {2, 5});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].range, (TextRange{2, 3}));
    EXPECT_EQ(runs[0].value, true);
    EXPECT_EQ(runs[1].range, (TextRange{5, 2}));
    EXPECT_FALSE(runs[1].value);
    EXPECT_TRUE(text.runs(marker, {8, 3}).empty());

    const auto all = text.attributeRuns({0, 8});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].first, (TextRange{1, 4}));
    EXPECT_EQ(marker.of(all[1].second), true);
}

TEST(AttributedText, LineRanges) {
    struct Case {
        const char* name;
        std::u16string text;
        TextRange range;
        TextRange expected;
        std::size_t contentsEnd;
    };
    const Case cases[] = {
        {"LF", u"ab\ncd\n", {1, 0}, {0, 3}, 2},
        {"second line", u"ab\ncd\n", {4, 0}, {3, 3}, 5},
        {"after the last terminator", u"ab\ncd\n", {6, 0}, {6, 0}, 6},
        {"end of text without terminator", u"ab\ncd", {5, 0}, {3, 2}, 5},
        {"lone CR", u"ab\rcd", {4, 0}, {3, 2}, 5},
        {"CR LF is one terminator", u"ab\r\ncd", {0, 1}, {0, 4}, 2},
        {"at the LF of CR LF", u"ab\r\ncd", {3, 0}, {0, 4}, 2},
        {"range ending on the CR takes its LF", u"ab\r\ncd", {1, 2}, {0, 4}, 2},
        {"NEL", u"ab\u0085cd", {4, 0}, {3, 2}, 5},
        {"LINE SEPARATOR", u"ab\u2028cd", {0, 0}, {0, 3}, 2},
        {"PARAGRAPH SEPARATOR", u"ab\u2029cd", {3, 0}, {3, 2}, 5},
        {"form feed is no terminator", u"ab\fcd", {4, 0}, {0, 5}, 5},
        {"over several lines", u"a\nb\nc\n", {1, 2}, {0, 4}, 3},
        {"range ending after a terminator stays on its line", u"a\nb\nc", {0, 2}, {0, 2}, 1},
        {"empty text", u"", {0, 0}, {0, 0}, 0},
        {"clamped", u"ab", {7, 3}, {0, 2}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttributedText::lineRange(c.text, c.range), c.expected) << c.name;
        EXPECT_EQ(AttributedText::lineBounds(c.text, c.range).contentsEnd, c.contentsEnd) << c.name;
    }
}

TEST(AttributedText, RemembersEditsUntilCleared) {
    AttributedText text(u"0123456789");
    EXPECT_FALSE(text.edits());
    text.add(hidden, true, {6, 2});
    ASSERT_TRUE(text.edits());
    EXPECT_EQ(text.edits()->range, (TextRange{6, 2}));
    EXPECT_FALSE(text.edits()->characters);
    text.replace({1, 2}, u"xyzw");  // the earlier range moves by 2
    EXPECT_EQ(text.edits()->range, (TextRange{1, 9}));
    EXPECT_EQ(text.edits()->changeInLength, 2);
    EXPECT_TRUE(text.edits()->characters);
    text.clearEdits();
    EXPECT_FALSE(text.edits());
}

// Random edits against a model that keeps one value per character.
TEST(AttributedText, MatchesAPerCharacterModelUnderRandomEdits) {
    std::mt19937 random(7);
    AttributedText text;
    std::u16string model;
    std::vector<std::optional<std::string>> values;
    auto pick = [&](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound)(random);
    };
    const std::optional<std::string> choices[] = {std::nullopt, "a", "b", "c"};
    for (int step = 0; step < 4000; ++step) {
        const std::size_t n = model.size();
        const std::size_t lo = pick(n);
        const std::size_t len = pick(std::min<std::size_t>(n - lo, 6));
        if (pick(1)) {
            const std::size_t inserted = pick(5);
            const std::u16string piece(inserted, static_cast<char16_t>(u'a' + step % 26));
            std::optional<std::string> carried;
            if (len > 0) {
                carried = values[lo];
            } else if (lo > 0) {
                carried = values[lo - 1];
            } else if (n > 0) {
                carried = values[0];
            }
            text.replace({lo, len}, piece);
            model.replace(lo, len, piece);
            values.erase(values.begin() + static_cast<std::ptrdiff_t>(lo),
                         values.begin() + static_cast<std::ptrdiff_t>(lo + len));
            values.insert(values.begin() + static_cast<std::ptrdiff_t>(lo), inserted, carried);
        } else {
            const auto& value = choices[pick(3)];
            if (value) {
                text.add(deco, *value, {lo, len});
            } else {
                text.remove(deco, {lo, len});
            }
            for (std::size_t i = lo; i < lo + len; ++i) values[i] = value;
        }
        ASSERT_EQ(text.string(), model);
        const auto runs = text.runs(deco, {0, model.size()});
        std::size_t at = 0;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            ASSERT_EQ(runs[r].range.location, at) << "step " << step;
            ASSERT_GT(runs[r].range.length, 0u) << "step " << step;
            if (r > 0) {
                ASSERT_NE(runs[r].value, runs[r - 1].value) << "unmerged at step " << step;
            }
            for (std::size_t i = at; i < runs[r].range.end(); ++i) {
                ASSERT_EQ(values[i], runs[r].value) << "step " << step << " index " << i;
            }
            at = runs[r].range.end();
        }
        ASSERT_EQ(at, model.size());
    }
}

}  // namespace
}  // namespace tolva
