/*
 * Pins down how the nesting guard counts the depth of Markdown lines and how it trims lines that
 * go past a limit. The first table runs each row through exceedsNesting twice, in UTF-8 and in
 * UTF-16. The second gives the exact text expected of capNesting and feeds it back to
 * exceedsNesting, which holds both functions to one way of counting. The last two tests cover text
 * that must come back untouched and a long text in which each line is cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Unicode.hpp"
#include "Shared/MarkdownLimits.hpp"

using tolva::MarkdownLimits;

namespace {

std::string repeat(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

}  // namespace

// Depth counting, through the answer at a limit just below and at the depth.
TEST(MarkdownLimits, ExceedsNesting) {
    struct Case {
        const char* name;
        std::string text;
        // The answer is true for a depth above this number, so a depth equal to it passes: at
        // limit 32, 32 markers give false and 33 give true.
        int limit;
        bool expected;
    };
    // The rows agree on these costs: a marker is one level, a tab two, and two spaces one. So 17
    // tabs make 34 and 66 spaces 33, both over 32, while 16 tabs make exactly 32. "> > > text" has
    // three markers and three spaces, which gives 3 + 1 = 4.
    const Case cases[] = {
        {"32 markers pass", repeat(">", 32) + " x", 32, false},
        {"33 markers exceed", repeat(">", 33) + " x", 32, true},
        {"spaces between markers count: depth 4", "> > > text", 3, true},
        {"spaces between markers count: not 5", "> > > text", 4, false},
        {"16 tabs pass", repeat("\t", 16), 32, false},
        {"17 tabs before a marker exceed", repeat("\t", 17) + "> x", 32, true},
        {"17 tabs before text open nothing", repeat("\t", 17) + "x", 32, false},
        {"a tab raising the depth by two past the limit", repeat(">", 31) + "\t", 32, true},
        {"64 spaces pass", repeat(" ", 64) + "x", 32, false},
        {"66 spaces before a marker exceed", repeat(" ", 66) + "- x", 32, true},
        {"62 spaces before a marker pass", repeat(" ", 62) + "> x", 32, false},
        // Aligned text, ASCII art and licence boxes: blanks that no marker follows.
        {"66 spaces before text open nothing", repeat(" ", 66) + "-42.5 total", 32, false},
        {"a marker's padding counts", ">" + repeat(" ", 70) + "x", 2, true},
        {"blanks past a marker's padding do not", ">" + repeat(" ", 70) + "x", 3, false},
        {"bullets and their spaces: depth 3", "- - x", 2, true},
        {"bullets and their spaces: not 4", "- - x", 3, false},
        {"a dash before a letter stops", "-x", 0, false},
        {"a lone dash at the line end is a level", "-", 0, true},
        {"star and plus are bullets", "* + x", 2, true},
        {"nine-digit ordered marker is one level", "123456789. item", 0, true},
        {"nine-digit ordered marker is only one", "123456789. item", 1, false},
        {"ten digits stop at once", "1234567890. item", 0, false},
        {"no blank after the delimiter stops", "1.x", 0, false},
        {"paren delimiter and a tab", "1)\titem", 2, true},
        {"delimiter at the line end counts", "7.", 0, true},
        {"digits without delimiter stop", "2024 notes", 0, false},
        {"first 4096 units all markers", repeat(">", 4096) + " and on", 32, true},
        {"markers past the window are not seen", repeat(" ", 4096) + repeat(">", 40), 2048, false},
        // What follows the window's last unit is not looked at: depth 2047 from the spaces,
        // then the markers at units 4094 and 4095.
        {"a bullet as the window's last unit counts", repeat(" ", 4094) + ">-x", 2048, true},
        {"a delimiter as the window's last unit counts", repeat(" ", 4094) + "1.x", 2047, true},
        {"digits up to the window's end stop", repeat(" ", 4094) + "12. x", 2047, false},
        {"empty text", "", 0, false},
        {"a later line exceeds", "plain\n\n" + repeat(">", 33), 32, true},
        {"CR LF line ends", repeat(">", 33) + "\r\nnext\r\n", 32, true},
        {"CR LF lines within the limit", repeat(">", 32) + "\r\n" + repeat(">", 32) + "\r\n", 32,
         false},
        // The parser ends a line at a lone CR, so the guard does too.
        {"a lone carriage return ends a line", "x\r" + repeat(">", 40), 32, true},
        {"a CR before an LF stays in its line", repeat(">", 32) + "\r\n" + repeat(">", 32), 32,
         false},
        {"non-ASCII stops the scan", "\xC3\xA9" + repeat(">", 40), 32, false},
        // The lines of a fenced code block are code: never counted.
        {"in a fenced block", "```\n" + repeat(">", 40) + "\n```\n", 32, false},
        {"an unclosed fence runs to the end", "~~~~\n" + repeat(">", 40) + "\n~~~\n- x", 32, false},
        {"after the closing fence", "```\n```\n" + repeat(">", 40), 32, true},
        {"in a fence inside a quote", "> ```\n> " + repeat("> ", 40) + "\n> ```", 32, false},
        {"a blank line leaves the quote", "> ```\n\n" + repeat("> ", 40), 32, true},
        {"a line without the quote leaves it", "> ```\n" + repeat("- ", 40), 32, true},
        {"in a fence inside an item", "- ```\n\n  " + repeat(">", 40) + "\n  ```", 32, false},
        {"a line less indented leaves the item", "1.  ```\n   " + repeat(">", 40), 32, true},
        {"a fence indented four columns is none", "    ```\n" + repeat(">", 40), 32, true},
        {"a backtick in the info text: no fence", "``` a`b\n" + repeat(">", 40), 32, true},
        {"the fence line itself counts", repeat(">", 40) + " ```\n", 32, true},
    };
    for (const Case& c : cases) {
        // One limit serves both encodings because the rows that test the 4096-unit window are
        // plain ASCII, where a UTF-8 byte matches a UTF-16 unit. Other characters in such a row
        // would move the window's end in one encoding and not in the other.
        EXPECT_EQ(MarkdownLimits::exceedsNesting(std::string_view(c.text), c.limit), c.expected)
            << c.name;
        // The view is made and used inside one expression. Kept in a variable of its own, it could
        // outlive the converted text it points into.
        EXPECT_EQ(MarkdownLimits::exceedsNesting(
                      std::u16string_view(tolva::unicode::fromUTF8(c.text)), c.limit),
                  c.expected)
            << c.name << " (UTF-16)";
    }
}

// At limits of 2 and more the cut falls two levels below the limit, at 30 for 32 and at 28 for 30,
// and one space parts the kept prefix from the content. Markers, digits and blanks right after the
// cut are dropped too, so " 2024 notes" keeps just "notes".
TEST(MarkdownLimits, CapNesting) {
    struct Case {
        const char* name;
        std::string text;
        int limit;
        std::string expected;
    };
    // In the bullets row, 22 bullets with their spaces are 22 + 11 = 33 levels, and the 20 that
    // stay are 20 + 10 = 30. The row of 100,000 markers is far longer than the counting window,
    // yet all markers past the 30th must go, so the cut can't stop at the window's end.
    const Case cases[] = {
        {"17 tabs become 15, a space and the content", repeat("\t", 17) + "> x", 32,
         repeat("\t", 15) + " x"},
        {"markers and digits after the cut go", repeat(">", 40) + " 2024 notes", 32,
         repeat(">", 30) + " notes"},
        {"33 markers", repeat(">", 33) + " x", 32, repeat(">", 30) + " x"},
        {"spaces before a marker", repeat(" ", 66) + "- x", 32, repeat(" ", 62) + "x"},
        {"spaces before text stay", repeat(" ", 66) + "-42.5 total", 32,
         repeat(" ", 66) + "-42.5 total"},
        {"bullets", repeat("- ", 22) + "x", 32, repeat("- ", 20) + " x"},
        {"ordered markers after the cut go too", repeat(">", 31) + " 1. 2) - * + item", 30,
         repeat(">", 28) + " item"},
        {"a line of markers only", repeat(">", 100000), 32, repeat(">", 30) + " "},
        {"only over-deep lines change",
         "ok\n" + repeat(">", 33) + "a\n> plain\n\n" + repeat(">", 34) + "b", 32,
         "ok\n" + repeat(">", 30) + " a\n> plain\n\n" + repeat(">", 30) + " b"},
        {"CR LF kept at each line end", repeat(">", 33) + " x\r\ny\r\n", 32,
         repeat(">", 30) + " x\r\ny\r\n"},
        {"lone CR kept at each line end", "x\r" + repeat(">", 33) + " y\rz", 32,
         "x\r" + repeat(">", 30) + " y\rz"},
        {"non-ASCII content after the cut kept", repeat(">", 33) + "\xC3\xA9t\xC3\xA9", 32,
         repeat(">", 30) + " \xC3\xA9t\xC3\xA9"},
        {"limit 1 cuts with the inner limit 1", ">> x", 1, "> x"},
        {"limit 0: no cut at the inner limit, line unchanged", "> x", 0, "> x"},
        {"code lines come out whole",
         repeat(">", 33) + "\n```\n" + repeat(" ", 70) + "* * *\n" + repeat(">", 40) + "\n```\n",
         32,
         repeat(">", 30) + " \n```\n" + repeat(" ", 70) + "* * *\n" + repeat(">", 40) + "\n```\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkdownLimits::capNesting(c.text, c.limit), c.expected) << c.name;
        // One pass has to be enough: a capped text must pass the check at the same limit. Limits
        // under 2 are left out because at limit 0 the text keeps its marker, which still counts as
        // a level.
        EXPECT_FALSE(c.limit >= 2 &&
                     MarkdownLimits::exceedsNesting(std::string_view(c.expected), c.limit))
            << c.name;
    }
}

// A text without over-deep lines comes back byte for byte, whatever it holds.
TEST(MarkdownLimits, TextWithinTheLimitIsReturnedUnchanged) {
    // The last text is at or near the limit in each line: 32 markers, 16 tabs worth 32, and 21
    // times "1. ", which is 21 + 10 = 31.
    const std::string texts[] = {
        "",
        "\n\n\n",
        "# Title\r\n\r\n> quote\r\n> > nested\r\n",
        "\xFF\xFE invalid bytes > > >\n\t\t- item",
        repeat(">", 32) + "\n" + repeat("\t", 16) + "\n" + repeat("1. ", 21),
    };
    for (const std::string& text : texts) EXPECT_EQ(MarkdownLimits::capNesting(text, 32), text);
}

// Many over-deep lines in one text: each is capped and the line count stays.
TEST(MarkdownLimits, CapsEveryOverDeepLineOfALongText) {
    // Input and expected text grow side by side, so one comparison covers all 20,000 lines and
    // their order. Each line loses ten markers, from 46 bytes down to 36.
    std::string text;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        text += repeat(">", 40) + " line\n";
        expected += repeat(">", 30) + " line\n";
    }
    EXPECT_EQ(MarkdownLimits::capNesting(text, 32), expected);
}
