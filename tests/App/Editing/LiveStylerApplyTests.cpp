#include <gtest/gtest.h>

#include <random>
#include <string>

#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/LiveStyler.hpp"
#include "StyleProbe.hpp"

namespace tolva {
namespace {

using probe::runs;
using probe::styled;

// Every unit carries a stray link value, so what `apply` resets shows as a gap in its runs.
AttributedText marked(std::u16string_view text) {
    AttributedText storage = styled(text);
    storage.add(key::mdLink, std::string("x"), TextRange{0, text.size()});
    return storage;
}

void apply(AttributedText& storage, TextRange region) {
    LiveStyler::apply(storage, LiveStyler::parse(storage.string()), region, probe::style());
}

// `apply` resets whole lines of whole top-level blocks: the region's lines, grown by every
// block whose lines meet them, and the front matter when the region meets it or starts with it.
TEST(LiveStylerApply, ResetsTheBlocksTheRegionReaches) {
    struct Case {
        const char* name;
        std::u16string text;
        TextRange region;
        std::string kept;  // the runs that keep the stray value
    };
    const Case cases[] = {
        {"blank line between blocks", u"one\n\ntwo", {4, 0}, "0:[one\n]=x 5:[two]=x"},
        {"start of a block's line", u"one\n\ntwo", {5, 0}, "0:[one\n\n]=x"},
        {"inside a block", u"one\n\ntwo", {6, 1}, "0:[one\n\n]=x"},
        {"end after a line feed", u"one\n", {4, 0}, "0:[one\n]=x"},
        {"a whole list from one item", u"a\n\n- b\n- c\n\nd", {8, 0}, "0:[a\n\n]=x 11:[\nd]=x"},
        {"a region across two blocks", u"a\n\nb\n\nc", {0, 4}, "5:[\nc]=x"},
        {"a region short of a block", u"a\n\nb\n\nc", {0, 3}, "3:[b\n\nc]=x"},
        {"front matter at the start", u"---\nt: x\n---\n# H", {0, 0}, "13:[# H]=x"},
        {"front matter met", u"---\nt: x\n---\n# H", {5, 1}, "13:[# H]=x"},
        {"front matter not met", u"---\nt: x\n---\n# H", {14, 0}, "0:[---\nt: x\n---\n]=x"},
        {"region past the end", u"a\n\nb", {40, 9}, "0:[a\n\n]=x"},
        {"after non-BMP", u"\U0001D4B3\n\nb\n\nc", {4, 0}, "0:[\xF0\x9D\x92\xB3\n\n]=x 6:[\nc]=x"},
    };
    for (const Case& c : cases) {
        AttributedText storage = marked(c.text);
        apply(storage, c.region);
        EXPECT_EQ(runs(storage, key::mdLink), c.kept) << c.name;
        // What was reset is styled afresh, exactly as a whole restyle styles it.
        const AttributedText whole = styled(c.text);
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            if (storage.value(key::mdLink, i)) continue;
            EXPECT_EQ(storage.attributes(i), whole.attributes(i)) << c.name << " at " << i;
        }
    }
}

TEST(LiveStylerApply, PlainTextsGetTheBaseAttributesOnly) {
    const TextAttributes base = probe::style().base();
    const std::u16string nested = std::u16string(33, u'>') + u" *deep*";
    const std::u16string tooLong = u"**a**\n\n" + std::u16string(299'994, u'a');
    ASSERT_EQ(tooLong.size(), 300'001u);
    for (const std::u16string& text : {nested, tooLong}) {
        AttributedText storage = marked(text);
        apply(storage, TextRange{0, 1});
        const auto all = storage.attributeRuns(TextRange{0, text.size()});
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].first, (TextRange{0, text.size()}));
        EXPECT_EQ(all[0].second, base);
    }
    // Exactly at the limit the text is still styled.
    const AttributedText atLimit = styled(u"*a*\n\n" + std::u16string(299'995, u'a'));
    EXPECT_EQ(atLimit.length(), 300'000u);
    EXPECT_EQ(runs(atLimit, key::mdMarker), "0:[*] 2:[*]");
}

// A fixture with every kind of block and span, lines ending in LF and CR LF, and characters
// outside the Basic Multilingual Plane.
const char16_t* const fixture =
    u"---\ntitle: \U0001D4B3\n---\n"
    u"# Title \U0001D4B3 ##\n\n"
    u"Text with *em*, **strong**, ~~gone~~, `code`, [link](http://x.y) and ![img](p.png).\r\n"
    u"Math $x^2$ and <b>html</b>.\n\n"
    u"Setext\n------\n\n"
    u"> [!WARNING]\n> careful \U0001D4B3\n> > inner\n\n"
    u"- [x] done\n- [ ] todo *<i\n  j>*\n  - nested *x* <a@b.c>\n1. one\n2. two\n\n"
    u"```js\nlet x = 1; // c\n```\n\n"
    u"    indented\n\n"
    u"| a | `b` |\n|:--|--:|\n| c \\| d | e |\n\n"
    u"***\n\n"
    u"<div>\nhtml\n</div>\n\n"
    u"[ref]: /dest\nLast [r][ref] line";

// Restyling only the dirty region after each edit must leave the storage exactly as
// restyling the whole text does.
TEST(LiveStylerApply, RegionRestylesEqualWholeRestyles) {
    const LiveStyle s = probe::style();
    const std::u16string alphabet = u"#*_`>-[]()!| \n~$x:\U0001D4B3\r";
    std::mt19937 random(2024);
    for (int round = 0; round < 40; ++round) {
        AttributedText storage = styled(fixture);
        LiveStyler::Signature previous = LiveStyler::parse(storage.string()).signature;
        for (int step = 0; step < 60; ++step) {
            const std::size_t length = storage.length();
            const std::size_t at = random() % (length + 1);
            const std::size_t removed = std::min<std::size_t>(random() % 4, length - at);
            std::u16string inserted;
            for (std::size_t n = random() % 4; n > 0; --n) {
                inserted += alphabet[random() % alphabet.size()];
            }
            const TextRange edit{at, removed};
            storage.replace(edit, inserted);

            const LiveStyler::Parsed parsed = LiveStyler::parse(storage.string());
            const std::optional<TextRange> region = LiveStyler::dirtyRegion(
                previous, parsed.signature, edit, inserted.size(), storage.length());
            LiveStyler::apply(storage, parsed, region.value_or(TextRange{0, storage.length()}), s);
            previous = parsed.signature;

            const AttributedText whole = styled(storage.string(), s);
            const TextRange all{0, storage.length()};
            ASSERT_TRUE(storage.attributeRuns(all) == whole.attributeRuns(all))
                << "round " << round << " step " << step << " text:\n"
                << unicode::toUTF8(storage.string());
        }
    }
}

}  // namespace
}  // namespace tolva
