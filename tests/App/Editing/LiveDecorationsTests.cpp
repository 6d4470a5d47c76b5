#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "App/Editing/EditorAttributes.hpp"
#include "App/Editing/LiveDecorations.hpp"
#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/LiveStyler.hpp"
#include "GridGeometry.hpp"
#include "Platform/Unicode.hpp"
#include "StyleProbe.hpp"

namespace {

using tolva::AttributedText;
using tolva::DecorationShape;
using tolva::LiveDecorations;
using tolva::LiveStyle;
using tolva::LiveStyler;
using tolva::Palette;
using tolva::Point;
using tolva::TextRange;
using tolva::test::GridGeometry;
namespace key = tolva::key;

// A palette whose colours are told apart at a glance.
Palette palette() {
    return Palette{false,     "#ffffff", "#000000", "#111111", "#222222", "#333333",
                   "#0000ff", "#00ff00", "#444444", "#555555", "#666666"};
}

// The text styled whole with that palette, markup concealed away from `caret`.
AttributedText styled(std::u16string_view text, std::size_t caret) {
    const LiveStyle style{palette(), tolva::probe::style().fonts};
    AttributedText storage = tolva::probe::styled(text, style);
    LiveStyler::conceal(storage, TextRange{0, storage.length()}, storage.lineRange({caret, 0}));
    return storage;
}

std::string number(double value) {
    std::ostringstream out;
    out << std::round(value * 100) / 100;
    return out.str();
}

std::string describe(const DecorationShape& s) {
    static const char* names[] = {"fill", "roundedFill", "circle", "roundedStroke", "checkMark"};
    std::string out = names[static_cast<int>(s.kind)];
    out += " " + tolva::probe::hex(s.colour);
    if (s.kind == DecorationShape::Kind::checkMark) {
        out += " w" + number(s.lineWidth);
        for (const Point& p : s.points) out += " " + number(p.x) + "," + number(p.y);
        return out;
    }
    out += " " + number(s.rect.x) + "," + number(s.rect.y) + " " + number(s.rect.width) + "x" +
           number(s.rect.height);
    if (s.radius != 0) out += " r" + number(s.radius);
    if (s.lineWidth != 0) out += " w" + number(s.lineWidth);
    return out;
}

std::vector<std::string> shapes(const AttributedText& text, TextRange visible,
                                std::size_t wrap = 69) {
    std::vector<std::string> out;
    const GridGeometry grid(text.string(), wrap);
    for (const DecorationShape& s : LiveDecorations::shapes(text, visible, grid, palette())) {
        out.push_back(describe(s));
    }
    return out;
}

std::vector<std::string> shapes(const AttributedText& text) {
    return shapes(text, TextRange{0, text.length()});
}

// Rows are 21 tall from y 44; the text starts at x 105 in a column 100...800 with padding 5.
const std::u16string everyKind =
    u"```\ncode\n```\n"                   // rows 0-2
    u"\n"                                 // row 3
    u"> > > [!WARNING]\n> > > careful\n"  // rows 4-5
    u"\n---\n\n"                          // rows 6-8
    u"- item\n- [ ] todo\n- [x] done";    // rows 9-11

TEST(LiveDecorations, DrawsEveryKindAtItsPlace) {
    const AttributedText text = styled(everyKind, 0);
    const std::vector<std::string> expected = {
        // One rounded background over the block's three lines, 4 beyond the text each side.
        "roundedFill #333333 101,44 698x63 r10",
        // Three bars per line at padding + 2, + 20, + 38: the outer two in the bar colour,
        // the innermost in the alert's colour.
        "fill #444444 107,128 2.5x21",
        "fill #444444 125,128 2.5x21",
        "fill #d19a2a 143,128 2.5x21",
        "fill #444444 107,149 2.5x21",
        "fill #444444 125,149 2.5x21",
        "fill #d19a2a 143,149 2.5x21",
        // The rule at the rounded middle of its line (201.5), between the paddings.
        "fill #222222 105,202 690x1",
        // A circle of 5 centred at half the x-height above the baseline, on the marker.
        "circle #111111 107.5,241.5 5x5",
        // Squares of round(0.95 x 16) = 15, centred on "[ ]" (x 132.5 rounds to 133) and on
        // the capitals' middle (255.8 rounds to 256).
        "roundedStroke #444444 133.75,256.75 13.5x13.5 r3.5 w1.5",
        "roundedFill #555555 133,277 15x15 r4",
        "checkMark #666666 w1.8 136.6,284.8 139.45,287.95 144.7,281.2",
    };
    EXPECT_EQ(shapes(text), expected);
}

TEST(LiveDecorations, RuleOnlyWhileItsDashesAreConcealed) {
    const std::u16string source = u"a\n\n---\n\nb";
    EXPECT_EQ(shapes(styled(source, 0)),
              std::vector<std::string>{"fill #222222 105,97 690x1"});  // row 2: 86 + 10.5
    EXPECT_TRUE(shapes(styled(source, 3)).empty());  // the caret on the break's line
}

TEST(LiveDecorations, CodeBackgroundOncePerBlockWhateverIsVisible) {
    // Two fenced blocks side by side are one run of "code" and get one background.
    const AttributedText twin = styled(u"```\na\n```\n```\nb\n```\n", 0);
    EXPECT_EQ(shapes(twin), std::vector<std::string>{"roundedFill #333333 101,44 698x126 r10"});

    // Only the middle of a tall block is visible: the background still spans the whole block,
    // from its first to its last line, and is drawn once.
    std::u16string tall = u"text\n\n```\n";
    for (int i = 0; i < 40; ++i) tall += u"line\n";
    tall += u"```\n\nafter";
    const AttributedText text = styled(tall, 0);
    const std::size_t middle = tall.find(u"line", 100);
    EXPECT_EQ(shapes(text, TextRange{middle, 30}),
              std::vector<std::string>{"roundedFill #333333 101,86 698x882 r10"});
    // Visible runs that are not the block's start still find its start.
    EXPECT_EQ(shapes(text, TextRange{0, tall.size()}),
              std::vector<std::string>{"roundedFill #333333 101,86 698x882 r10"});
}

TEST(LiveDecorations, QuoteBarsOnEveryFragmentOfAWrappedLine) {
    // 30 characters wrap after 12: three fragments of one line, one bar each.
    const AttributedText text = styled(u"> aaaaaaaaaa bbbbbbbbbb cccccc", 0);
    EXPECT_EQ(shapes(text, TextRange{0, text.length()}, 12),
              (std::vector<std::string>{"fill #444444 107,44 2.5x21", "fill #444444 107,65 2.5x21",
                                        "fill #444444 107,86 2.5x21"}));
}

TEST(LiveDecorations, StoredValuesThatDrawNothingOrLittle) {
    struct Case {
        const char* name;
        std::string value;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"unknown value", "frame", {}},
        {"quote without colour", "quote:2", {}},
        {"quote depth unreadable: one bar in its colour",
         "quote:x:#ff0000",
         {"fill #ff0000 107,44 2.5x21"}},
        {"quote depth 0: one bar, none innermost",
         "quote:0:#ff0000",
         {"fill #444444 107,44 2.5x21"}},
    };
    for (const Case& c : cases) {
        AttributedText text(u"abc");
        text.add(key::mdDeco, c.value, TextRange{0, 3});
        EXPECT_EQ(shapes(text), c.expected) << c.name;
    }
    EXPECT_TRUE(shapes(AttributedText()).empty());
}

TEST(LiveDecorations, TaskBoxHitsWithinFourPointsOfItsSquare) {
    // The square of "- [ ] todo" on row 0 is 133...148 by 46...61 (baseline 59).
    const AttributedText text = styled(u"- [ ] todo", 0);
    const GridGeometry grid(text.string());
    struct Case {
        const char* name;
        Point p;
        bool hits;
    };
    const Case cases[] = {
        {"centre", {140, 53}, true},   {"4 left", {129, 53}, true},
        {"5 left", {128, 53}, false},  {"4 right", {152, 53}, true},
        {"5 right", {153, 53}, false}, {"4 above", {140, 42}, true},
        {"5 above", {140, 41}, false}, {"on the text after it", {180, 53}, false},
    };
    for (const Case& c : cases) {
        const auto box = LiveDecorations::taskBox(text, grid, c.p);
        EXPECT_EQ(box.has_value(), c.hits) << c.name;
        if (box) {
            EXPECT_EQ(*box, (LiveDecorations::TaskBox{TextRange{2, 3}, false})) << c.name;
        }
    }

    const AttributedText ticked = styled(u"text\n- [X] done", 0);
    EXPECT_EQ(LiveDecorations::taskBox(ticked, GridGeometry(ticked.string()), {140, 74}),
              (LiveDecorations::TaskBox{TextRange{7, 3}, true}));
}

TEST(LiveDecorations, TaskBoxWhoseTextChangedIsNoBox) {
    // The decoration is still there but its characters no longer read as a box.
    AttributedText text(u"- [y] todo");
    text.add(key::mdDeco, std::string("box"), TextRange{2, 3});
    EXPECT_EQ(LiveDecorations::taskBox(text, GridGeometry(text.string()), {140, 53}), std::nullopt);
    EXPECT_EQ(LiveDecorations::taskBox(AttributedText(), GridGeometry(u""), {140, 53}),
              std::nullopt);
}

TEST(LiveDecorations, LinkUnderAPointWithinTwoOfItsGlyph) {
    // "[a](https://example.com) [b](javascript:alert(1))": the link texts carry `mdLink`.
    AttributedText text(u"ab cd");
    text.add(key::mdLink, std::string("https://example.com"), TextRange{0, 2});
    text.add(key::mdLink, std::string("javascript:alert(1)"), TextRange{3, 2});
    const GridGeometry grid(text.string());
    struct Case {
        const char* name;
        Point p;
        std::optional<std::string> uri;
    };
    const Case cases[] = {
        {"on the link", {110, 50}, "https://example.com"},
        {"2 left of its first glyph", {103, 50}, "https://example.com"},
        {"2.5 left", {102.5, 50}, std::nullopt},
        {"on the blank between", {130, 50}, std::nullopt},
        {"on the unsafe link", {140, 50}, std::nullopt},
        {"past the end of the line", {200, 50}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(LiveDecorations::link(text, grid, c.p), c.uri) << c.name;
}

TEST(LiveDecorations, OpenableURIsAreCheckedAsHandedOver) {
    struct Case {
        const char* name;
        std::string destination;
        std::optional<std::string> uri;
    };
    const Case cases[] = {
        {"https", "https://example.com/a?b#c", "https://example.com/a?b#c"},
        {"http", "http://example.com", "http://example.com"},
        {"mailto", "mailto:someone@example.com", "mailto:someone@example.com"},
        {"scheme in capitals", "HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM"},
        {"blanks around are trimmed", "  https://example.com \n", "https://example.com"},
        {"javascript", "javascript:alert(1)", std::nullopt},
        {"javascript in mixed case", "JavaScript:alert(1)", std::nullopt},
        {"file", "file:///etc/passwd", std::nullopt},
        {"data", "data:text/html,<b>x</b>", std::nullopt},
        {"relative path", "docs/readme.md", std::nullopt},
        {"absolute path", "/etc/passwd", std::nullopt},
        {"protocol-relative", "//example.com", std::nullopt},
        {"fragment", "#top", std::nullopt},
        {"empty", "", std::nullopt},
        // The page's rule judges these with blanks and controls taken out and finds https;
        // the text handed over does not start with it.
        {"tab inside the scheme", "ht\ttps://example.com", std::nullopt},
        {"control before the scheme", "\x01https://example.com", std::nullopt},
        {"blank inside the scheme", "http s://example.com", std::nullopt},
        {"tab inside javascript", "java\tscript:alert(1)", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LiveDecorations::openableURI(c.destination), c.uri) << c.name;
    }
}

}  // namespace
