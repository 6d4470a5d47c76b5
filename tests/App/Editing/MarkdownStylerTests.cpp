/*
 * Checks MarkdownStyler unit by unit: the helpers turn colours, weights and marks into strings
 * with one letter per UTF-16 unit, so a failure shows where a rule went astray. A styler is driven
 * in a fixed order: apply once on the whole text, then restyle after every change, with the
 * changed range in the new text and the change in length. What restyle leaves behind is held
 * against styledWhole, which styles the same text from scratch. The scanners for code spans and
 * links are held against regular expressions in the same way, on fixed lines and on random text.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/MarkdownStyler.hpp"
#include "Platform/Unicode.hpp"
#include "StyleProbe.hpp"

namespace tolva {

// GoogleTest finds this by argument-dependent lookup, which does not look into an unnamed
// namespace, so it has to stand outside the one below. With it a failed comparison prints the
// range's numbers.
void PrintTo(const TextRange& range, std::ostream* out) {
    *out << "{" << range.location << ", " << range.length << "}";
}

namespace {

// Size 16 becomes an editor font of 14, the size that weights expects; changing one means changing
// the other.
const FontSettings fonts{TextFont::system, CodeFont::sfMono, 16};

// Uses a new styler for each call, so nothing remembered from earlier edits can reach the result
// that others are compared with.
AttributedText styledWhole(std::u16string_view text, const Palette& palette) {
    AttributedText storage{std::u16string(text)};
    MarkdownStyler().apply(storage, palette, fonts);
    return storage;
}

// One letter per UTF-16 unit for the key that a case looks at.
//   colours: "." text, "m" muted, "a" accent, "r" rule, "$" math, "?" anything else
//   fonts:   "." regular, "B" bold, "?" anything else
//   marks:   "." none, "/" oblique, "-" struck through, "*" both
std::string colours(const AttributedText& storage, const Palette& p) {
    // Compares hex strings, as the palette stores its colours that way. A unit without a
    // foreground is read as clear.
    std::string out;
    for (std::size_t i = 0; i < storage.length(); ++i) {
        const std::string c =
            probe::hex(storage.value(key::foreground, i).value_or(Color::clear()));
        // The first match wins, so if two colours of a palette were equal, the earlier letter
        // would be given for both.
        out += c == p.fg                               ? '.'
               : c == p.muted                          ? 'm'
               : c == p.accent                         ? 'a'
               : c == p.rule                           ? 'r'
               : c == (p.dark ? "#dbaa6a" : "#9a5b00") ? '$'
                                                       : '?';
    }
    return out;
}

std::string weights(const AttributedText& storage) {
    std::string out;
    for (std::size_t i = 0; i < storage.length(); ++i) {
        const auto& font = storage.value(key::font, i);
        // The question mark also stands for a missing font, a proportional one or a size other
        // than 14, so these strings check family and size along with the weight.
        out += !font || !font->monospaced || font->size != 14 ? '?'
               : font->weight == 400                          ? '.'
               : font->weight == 700                          ? 'B'
                                                              : '?';
    }
    return out;
}

std::string marks(const AttributedText& storage) {
    std::string out;
    for (std::size_t i = 0; i < storage.length(); ++i) {
        const auto& slant = storage.value(key::obliqueness, i);
        const auto& strike = storage.value(key::strikethroughStyle, i);
        // Both values are matched exactly. A slant other than 0.15 or a strike other than 1 reads
        // as no mark.
        const bool oblique = slant && *slant == 0.15;
        const bool struck = strike && *strike == 1;
        out += oblique && struck ? '*' : oblique ? '/' : struck ? '-' : '.';
    }
    return out;
}

TEST(MarkdownStyler, BaseAttributesAreExactlyFourKeys) {
    const Palette& p = AppTheme(AppTheme::latte).palette();
    struct Case {
        double size;
        double expectedSize;
    };
    // The editor font is two points smaller than the setting but does not go below 12: 16 gives 14
    // and 14 gives 12, and 13 gives 12 as well instead of 11.
    for (const Case c : {Case{16, 14}, Case{22, 20}, Case{14, 12}, Case{13, 12}}) {
        const FontSettings f{TextFont::system, CodeFont::sfMono, c.size};
        TextAttributes expected;
        expected.font = f.font(true, c.expectedSize, 400);
        expected.foreground = Color::fromHex(p.fg);
        expected.ligature = 0;
        expected.paragraphStyle = ParagraphStyle{1.3, 0, 0, 0, 0, 0};
        // Comparing the whole value also catches an attribute that should not be there, which
        // checks of single keys would miss.
        EXPECT_EQ(MarkdownStyler::baseAttributes(p, f), expected) << c.size;
        EXPECT_TRUE(expected.font->monospaced);
    }
}

// Each rule on one line, and what a later rule overrides: colours, font weights and marks,
// one letter per unit as the helpers above write them.
TEST(MarkdownStyler, RulesColourTheirMatches) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string colours;
        std::string weights;  // empty: all regular
        std::string marks;    // empty: none
    };
    // Several cases show the order of the rules. In "[**x**](u)" the link's accent replaces the
    // muted stars, while the bold weight stays because the link rule leaves the font alone. A row
    // made of delimiters is coloured whole, but with a tab between two cells it falls back to the
    // table rule, which colours just the pipes. In "$5 and $6" the text from one dollar sign to
    // the next counts as math, so eight units are coloured and the 6 is not.
    const Case cases[] = {
        {"heading", u"## Title", "mm......", "...BBBBB", ""},
        {"heading with a tab", u"#\tT", "m..", "..B", ""},
        {"seven signs", u"####### x", ".........", "", ""},
        {"no blank after the signs", u"#Title", "......", "", ""},
        {"quote markers", u"> > q", "mmmm.", "", ""},
        {"bullet and task box", u"- [x] task", "m.mmmm....", "", ""},
        {"numbered item", u"12. item", "mmm.....", "", ""},
        {"ten digits are no number", u"1234567890. x", ".............", "", ""},
        {"bold", u"**bold**", "mm....mm", "BBBBBBBB", ""},
        {"bold with underscores", u"a __b__", "..mm.mm", "..BBBBB", ""},
        {"no star inside bold", u"**a*b**", ".......", "", ""},
        {"italic", u"*x*", "m.m", "", "./."},
        {"snake case", u"snake_case_name", "...............", "", ""},
        {"strike", u"~~gone~~", "mm....mm", "", "..----.."},
        {"code", u"`a` ``b``", "m.m.mm.mm", "", ""},
        {"link", u"[text](url)", "maaaammmmmm", "", ""},
        {"image", u"![alt](src)", "mmaaammmmmm", "", ""},
        {"link over bold", u"[**x**](u)", "maaaaammmm", ".BBBBB....", ""},
        {"html tags", u"<b>x</b>", "mmm.mmmm", "", ""},
        {"inline math", u"$x$", "$$$", "", ""},
        {"display math", u"$$x$$", "$$$$$", "", ""},
        {"two prices", u"$5 and $6", "$$$$$$$$.", "", ""},
        {"table row", u"| a | b |", "r...r...r", "", ""},
        {"delimiter row", u"|---|:--:|", "rrrrrrrrrr", "", ""},
        {"delimiter row with a tab", u"|---|\t|:--:|", "r...r.r....r", "", ""},
        {"indented row with trailing blanks", u"  |-| ", "rrrrrr", "", ""},
        {"rules stop at a line feed", u"**a\nb**", ".......", "", ""},
    };
    // The same letters hold for both palettes, because colours translates each palette's own
    // values and picks the math colour by its dark flag.
    for (const Palette& p :
         {AppTheme(AppTheme::latte).palette(), AppTheme(AppTheme::roast).palette()}) {
        for (const Case& c : cases) {
            const AttributedText storage = styledWhole(c.text, p);
            EXPECT_EQ(colours(storage, p), c.colours) << c.name;
            // An empty expectation stands for one dot per unit, so it still checks that nothing on
            // the line gained a weight.
            EXPECT_EQ(weights(storage),
                      c.weights.empty() ? std::string(c.text.size(), '.') : c.weights)
                << c.name;
            EXPECT_EQ(marks(storage), c.marks.empty() ? std::string(c.text.size(), '.') : c.marks)
                << c.name;
        }
    }
}

// Offset 1 is the x between the dollar signs, so this shows that the content takes the math colour
// and not just its delimiters.
TEST(MarkdownStyler, MathColourFollowsLightOrDark) {
    const AttributedText light = styledWhole(u"$x$", AppTheme(AppTheme::latte).palette());
    const AttributedText dark = styledWhole(u"$x$", AppTheme(AppTheme::ink).palette());
    EXPECT_EQ(probe::hex(*light.value(key::foreground, 1)), "#9a5b00");
    EXPECT_EQ(probe::hex(*dark.value(key::foreground, 1)), "#dbaa6a");
}

// Between fence lines the rules' colours, weights and marks give way to the plain text; the
// fence lines are muted but keep what a rule marked on them.
TEST(MarkdownStyler, FencedCodeIsPlain) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string colours;
        std::string weights;
        std::string marks;
    };
    // In the first case the opening fence and its line feed give four muted letters, the code line
    // six plain ones and the closing fence four more, after which "*y*" is styled again. A fence
    // line of either character ends an open block, so "~~~" closes what "```" opened. In the
    // strike case the x at offset 6 keeps its mark because it is on the fence line, while the
    // struck y inside the block loses its own.
    const Case cases[] = {
        {"three backticks", u"```\n**x**\n```\n*y*", "mmmm......mmmmm.m", "", ".............../."},
        {"unclosed fence", u"```\n# h\n*x*", "mmmm.......", "", ""},
        {"four backticks", u"````\n*x*\n````\n*y*", "mmmmm....mmmmmm.m", "", ".............../."},
        {"indented tildes", u"   ~~~~\n*x*\n   ~~~~", "mmmmmmmm....mmmmmmm", "", ""},
        {"a fence line keeps its strike", u"~~~ ~~x~~\n~~y~~\n~~~", "mmmmmmmmmm......mmm", "",
         "......-............"},
        {"mixed fence characters", u"```\na\n~~~\nb", "mmmm..mmmm.", "", ""},
        {"CR ends a line", u"```\r*x*\r```\r*y*", "mmmm....mmmmm.m", "", "............./."},
        {"CR LF ends a line", u"```\r\n*x*\r\n```", "mmmmm.....mmm", "", ""},
        {"two backticks are no fence", u"``\n*x*", "...m.m", "", "..../."},
    };
    const Palette& p = AppTheme(AppTheme::latte).palette();
    for (const Case& c : cases) {
        const AttributedText storage = styledWhole(c.text, p);
        EXPECT_EQ(colours(storage, p), c.colours) << c.name;
        EXPECT_EQ(weights(storage), c.weights.empty() ? std::string(c.text.size(), '.') : c.weights)
            << c.name;
        EXPECT_EQ(marks(storage), c.marks.empty() ? std::string(c.text.size(), '.') : c.marks)
            << c.name;
    }
}

// A text of exactly the limit is coloured, one unit more keeps the base attributes; an edit
// across the limit either way gives what styling the whole text gives.
TEST(MarkdownStyler, LongTextsKeepTheBaseAttributes) {
    const Palette& p = AppTheme(AppTheme::latte).palette();
    // The line is eight units long, and 300'000 is a multiple of eight, so the padding below adds
    // nothing. It keeps the text at the limit exactly should the line's length change.
    std::u16string line = u"**b** x\n";
    std::u16string text;
    while (text.size() + line.size() <= MarkdownStyler::limit) text += line;
    text += std::u16string(MarkdownStyler::limit - text.size(), u'y');
    ASSERT_EQ(text.size(), 300'000u);

    MarkdownStyler styler;
    AttributedText storage{text};
    styler.apply(storage, p, fonts);
    // Unit 0 is a star and unit 2 the bold letter, so both checks fail if the text at the limit
    // was left with base attributes.
    EXPECT_EQ(probe::hex(*storage.value(key::foreground, 0)), p.muted);
    EXPECT_EQ(storage.value(key::font, 2)->weight, 700);

    // One unit longer than the text at this point. The range fits once the z is in, and again
    // after the five inserted units have been taken out.
    const TextRange all{0, text.size() + 1};
    const auto baseOnly = std::vector<std::pair<TextRange, TextAttributes>>{
        {all, MarkdownStyler::baseAttributes(p, fonts)}};
    storage.replace(TextRange{3, 0}, u"z");
    // The edit touches a single line, yet the colours of every other line have to go as well, as
    // the text is now past the limit. A restyle confined to the edited line would leave them in
    // place.
    styler.restyle(storage, p, fonts, TextRange{3, 1}, 1);
    EXPECT_EQ(storage.attributeRuns(all), baseOnly);
    // Over the limit an edit keeps the base attributes.
    storage.replace(TextRange{10, 0}, u"**q**");
    // Goes on with the same styler while the text is too long, first with five units more and then
    // with five fewer. Neither edit may bring back colours.
    styler.restyle(storage, p, fonts, TextRange{10, 5}, 5);
    storage.replace(TextRange{10, 5}, u"");
    styler.restyle(storage, p, fonts, TextRange{10, 0}, -5);
    EXPECT_EQ(storage.attributeRuns(all), baseOnly);

    AttributedText fresh{storage.string()};
    MarkdownStyler().apply(fresh, p, fonts);
    EXPECT_EQ(fresh.attributeRuns(all), baseOnly);

    // Takes the z out again, which brings the text back to the limit. The whole text has to be
    // coloured once more, although the change itself is an empty range at 3 with a change in
    // length of -1.
    storage.replace(TextRange{3, 1}, u"");
    styler.restyle(storage, p, fonts, TextRange{3, 0}, -1);
    EXPECT_TRUE(storage.attributeRuns({0, text.size()}) ==
                styledWhole(storage.string(), p).attributeRuns({0, text.size()}));
    EXPECT_EQ(probe::hex(*storage.value(key::foreground, 0)), p.muted);
}

// After one edit only the lines that hold it are restyled, unless the edit changed the fence
// state after them: then everything to the end of the text is.
TEST(MarkdownStyler, RestyleCoversTheEditedLines) {
    struct Case {
        const char* name;
        std::u16string text;
        TextRange replaced;
        std::u16string with;
        TextRange restyled;
    };
    // The expected ranges are in the new text and take in a line's terminator. Typing X into "two"
    // gives {4, 5}, which is "tXwo" and its line feed. Opening a fence at 2 changes what the lines
    // below mean, so the range runs to the end. Swapping a fence line for one of the other
    // character leaves the state after it as it was, so the last line is not restyled. When typed
    // text ends with a line feed, the line that starts there is covered too.
    const Case cases[] = {
        {"a letter in a line", u"one\ntwo\nthree", {5, 0}, u"X", {4, 5}},
        {"a letter in the last line", u"one\ntwo", {6, 0}, u"**", {4, 5}},
        {"a letter in a fenced block", u"```\nab\n```\nz", {5, 0}, u"c", {4, 4}},
        {"a line feed deleted", u"ab\ncd\nef", {2, 1}, u"", {0, 5}},
        {"a line feed typed", u"ab\ncd", {1, 0}, u"\n", {0, 4}},
        {"a fence opened", u"a\nb\nc", {2, 0}, u"```", {2, 6}},
        {"a fence closed no more", u"```\nx\n```\ny", {6, 1}, u"", {6, 4}},
        {"one fence line for another", u"```\nx\n```\ny", {6, 3}, u"~~~", {6, 4}},
        {"a fence and its closing line typed", u"a\nb", {2, 0}, u"```\n```\n", {2, 9}},
        {"a CR inside a line", u"```\nab", {5, 0}, u"\r", {4, 3}},
        {"a CR before a line feed", u"a\r\nb", {1, 1}, u"", {0, 2}},
        {"everything deleted", u"# a\nb", {0, 5}, u"", {0, 0}},
    };
    const Palette& p = AppTheme(AppTheme::latte).palette();
    for (const Case& c : cases) {
        MarkdownStyler styler;
        AttributedText storage{c.text};
        styler.apply(storage, p, fonts);
        storage.replace(c.replaced, c.with);
        // The sizes are unsigned, so they are converted before the subtraction; deleting five
        // units then gives -5 instead of a huge positive number.
        const auto delta = static_cast<std::ptrdiff_t>(c.with.size()) -
                           static_cast<std::ptrdiff_t>(c.replaced.length);
        // The range passed in covers the replacement as it stands in the new text, not the range
        // that was replaced. For a deletion it is empty.
        const TextRange restyled =
            styler.restyle(storage, p, fonts, TextRange{c.replaced.location, c.with.size()}, delta);
        EXPECT_EQ(restyled, c.restyled) << c.name;
        const TextRange all{0, storage.length()};
        // The right range alone proves little, so the attributes of the whole text are checked as
        // well.
        EXPECT_TRUE(storage.attributeRuns(all) ==
                    styledWhole(storage.string(), p).attributeRuns(all))
            << c.name;
    }
}

// Random edit scripts over Markdown-heavy text: after every restyle the attributes equal a
// whole restyle of the new text, and nothing outside the returned range and the edit changed.
// The code span and link scanners find exactly what their patterns find, with the same
// groups: on a table of lines and on random texts of the characters that matter.
TEST(MarkdownStyler, ScannersFindWhatTheirPatternsFind) {
    // Group 1 is the opening run of backticks, which the end must repeat, and group 2 the content,
    // without a backtick or line feed. For "``a`" two backticks find no partner, so the match
    // starts at the second one and covers "`a`".
    const Regex code(uR"((`+)([^`\n]+?)\1)", UREGEX_MULTILINE);
    // Group 1 is the whole link with its optional exclamation mark, then come the opening bracket,
    // the text, and the part from the closing bracket on. The text may hold an opening bracket, so
    // "[[a](b)" matches from the first one, with "[a" as its text.
    const Regex link(uR"(!?(\[)([^\]\n]*)(\]\([^)\n]*\)))", UREGEX_MULTILINE);
    auto expectSame = [&](std::u16string_view text, const std::string& name) {
        const auto same = [](const std::vector<Regex::Match>& a,
                             const std::vector<Regex::Match>& b) {
            // Different counts end the comparison at once, which also keeps b[i] in range below.
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (a[i].groups != b[i].groups) return false;
            }
            return true;
        };
        EXPECT_TRUE(same(MarkdownStyler::codeSpans(text, 0, text.size()), code.allMatches(text)))
            << "code spans in " << name;
        EXPECT_TRUE(same(MarkdownStyler::links(text, 0, text.size()), link.allMatches(text)))
            << "links in " << name;
    };
    // Both patterns stop at a line feed but run on over a CR or a line separator, so "`a\rb`" is a
    // code span and "`a\nb`" is not. The long entries at the end have no match at all, so a
    // scanner has to give up on many possible starts.
    const std::u16string lines[] = {
        u"",
        u"`",
        u"``",
        u"`a`",
        u"``a``",
        u"``a`",
        u"`a``",
        u"```a``b`",
        u"`a` `b`",
        u"`` ` ``",
        u"`a\nb`",
        u"`a\rb`",
        u"`a\u2028b`",
        u"`\U0001F600`",
        u"a`b`c``d``",
        u"[",
        u"[]()",
        u"[a](b)",
        u"![a](b)",
        u"!![a](b)",
        u"[a](b)[c](d)",
        u"[a]](b)",
        u"[[a](b)",
        u"[a](b))",
        u"[a] (b)",
        u"[a](b\n)",
        u"[a\n](b)",
        u"[a\r](b\r)",
        u"[a](",
        u"[](",
        u"[a](b[c](d)",
        u"[a][b](c)",
        u"![",
        u"!",
        u"[!](!)",
        u"[\U0001F600](\u00e9)",
        std::u16string(2000, u'['),
        std::u16string(2000, u'`'),
        u"`" + std::u16string(300, u'a'),
    };
    for (const std::u16string& line : lines) expectSame(line, unicode::toUTF8(line));

    // So few characters, nearly all of them with a meaning to the scanners, make matches and near
    // misses frequent in short texts.
    const char16_t alphabet[] = {u'`', u'[', u']', u'(', u')', u'!', u'a', u' ', u'\n', u'\r'};
    // The seed is fixed, so a failing round can be run again. The numbers from the distribution
    // may still differ between standard libraries.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        // Lengths run from 1 to 60 and start over, so 3000 rounds try each length 50 times.
        const std::size_t length = 1 + static_cast<std::size_t>(round % 60);
        for (std::size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
        expectSame(text, "random text " + std::to_string(round));
    }
}

TEST(MarkdownStyler, RestyleEqualsWholeStyling) {
    // The line feed is listed three times, so that random texts break into lines often enough for
    // fences and line rules to apply. The other line ends and the surrogate pair are there because
    // edits can cut through them.
    const std::u16string tokens[] = {
        u"#",   u"## ",  u" ",      u"\t",     u"*",          u"**",        u"_",    u"__",
        u"~~",  u"`",    u"```",    u"~~~",    u"[",          u"](",        u")",    u"!",
        u"|",   u"-",    u":",      u"$",      u"$$",         u"<b>",       u"</i>", u"> ",
        u"1. ", u"- ",   u"[x] ",   u"word",   u"snake_case", u"\n",        u"\n",   u"\n",
        u"\r",  u"\r\n", u"\u2028", u"\u00a0", u"\u00e9",     u"\U0001F600"};
    const Palette& p = AppTheme(AppTheme::roast).palette();
    struct Script {
        unsigned seed;
        std::size_t tokens;  // of the first text
        int steps;
    };
    std::vector<Script> scripts;
    for (unsigned seed = 1; seed <= 12; ++seed) scripts.push_back({seed, 80, 300});
    // Texts long enough to be styled in several pieces.
    scripts.push_back({13, 4000, 40});
    scripts.push_back({14, 4000, 40});
    for (const auto& [seed, firstTokens, steps] : scripts) {
        std::mt19937 random(seed);
        // The upper bound is included. Callers that index an array therefore subtract one, while
        // pick(storage.length()) may give the end of the text and so append.
        auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n)(random);
        };
        auto someTokens = [&](std::size_t count) {
            std::u16string out;
            for (std::size_t i = 0; i < count; ++i) out += tokens[pick(std::size(tokens) - 1)];
            return out;
        };
        MarkdownStyler styler;
        AttributedText storage{someTokens(firstTokens)};
        styler.apply(storage, p, fonts);
        for (int step = 0; step < steps; ++step) {
            // Copied before the edits, so that the units outside the restyled range can be
            // compared with what they were.
            const AttributedText before = storage;
            // Starts a fresh record, so the change read below covers this step's edits and not
            // those of earlier steps.
            storage.clearEdits();
            // Now and then two edits reach the styler as one change.
            const int edits = pick(3) == 0 ? 2 : 1;
            // pick(3) gives 0 to 3, so about one step in four makes two edits.
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = pick(storage.length());
                // Removes at most six units and never more than are left after the start. The cut
                // goes by units, so it can split a CR LF or a surrogate pair.
                const std::size_t length = std::min(pick(6), storage.length() - at);
                storage.replace(TextRange{at, length}, someTokens(pick(3)));
            }
            const AttributedText::Edits change = *storage.edits();
            // Takes the combined change as the storage recorded it: one range in the new text and
            // one change in length, even when two edits were made.
            const TextRange restyled =
                styler.restyle(storage, p, fonts, change.range, change.changeInLength);

            const TextRange all{0, storage.length()};
            // Ends the test at the first difference, since later steps would build on a storage
            // that is already wrong.
            ASSERT_TRUE(storage.attributeRuns(all) ==
                        styledWhole(storage.string(), p).attributeRuns(all))
                << "seed " << seed << " step " << step;
            // The edited units may differ from before even where they were not restyled, so the
            // checked area leaves out everything from the first to the last unit of both ranges.
            const std::size_t lo = std::min(restyled.location, change.range.location);
            const std::size_t hi = std::max(restyled.end(), change.range.end());
            for (std::size_t i = 0; i < storage.length(); ++i) {
                if (i >= lo && i < hi) continue;
                // Units before the change keep their index, and those after it have moved by the
                // change in length. With two units added in total, unit 20 is compared with the
                // old unit 18. The arithmetic is signed because a deletion makes the change
                // negative.
                const std::size_t old =
                    i < lo ? i
                           : static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) -
                                                      change.changeInLength);
                // Fails when the returned range is too narrow: the attributes may match a whole
                // restyle, yet a unit outside the range has changed without being reported.
                ASSERT_EQ(storage.attributes(i), before.attributes(old))
                    << "seed " << seed << " step " << step << " at " << i;
            }
        }
    }
}

}  // namespace
}  // namespace tolva
