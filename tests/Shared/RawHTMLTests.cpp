/*
 * Runs RawHTML over tables of fixed inputs and over generated texts, and checks each sanitized
 * table result twice: against an exact expected string, and by reading it back with
 * whitelistViolation, which returns an empty string when it finds nothing to object to. The fixed
 * tables for sanitize go through expectSanitized, so an expectation that itself let a handler or
 * an unsafe link through would still fail. For the random texts, reference functions supply the
 * expected answer instead of a table. The tests share the constant image map from images() and
 * keep no other state between them, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Shared/RawHTML.hpp"
#include "tests/Shared/RawHTMLChecks.hpp"

using namespace std::literals;
using tolva::ImageMap;
using tolva::RawHTML;
using tolva::testing::whitelistViolation;

namespace {

// The map is built on the first call and lives until the program ends, so the returned reference
// stays valid. The second key holds a bare "&": a source written as a.png?x=1&amp;y=2 finds it
// only once "&amp;" has been replaced. The two data URLs differ, so an output shows which entry
// was used.
const ImageMap& images() {
    static const ImageMap map = {
        {"a.png", "data:image/png;base64,QUFB"},
        {"a.png?x=1&y=2", "data:image/png;base64,QkJC"},
    };
    return map;
}

// The texts are string_views because some inputs contain a NUL. Such literals need the sv suffix,
// which keeps their full length; a plain literal is measured up to its first NUL, and the case
// would then test a shorter text than the one written. The views point at string literals, so they
// never dangle.
struct Case {
    const char* name;
    std::string_view input;
    std::string_view expected;
};

// Both checks are EXPECTs, so one failing case does not stop the rest of its table, and the case
// name in the message tells which one failed. The second check does not depend on c.expected:
// changing an expectation to match new behaviour cannot hide an output that leaves the whitelist.
void expectSanitized(const Case& c) {
    const std::string out = RawHTML::sanitize(c.input, images());
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_EQ(whitelistViolation(out, images()), "") << c.name << ": " << out;
}

}  // namespace

// Covers the different fates of markup: an allowed tag is rebuilt from its lower-cased name and
// the attributes accepted for it, an unknown tag is escaped into visible text, and comments,
// source and track tags and the end tags of br, img and hr vanish. An image missing from the map
// becomes a span with its alt text, or "image" when it has none.
TEST(RawHTML, WhitelistedTagsAreWrittenAgain) {
    // Some cases traced. In "<!---->a<!-- -->b-->" both complete comments go and the last "-->"
    // has no opener left, giving "ab--&gt;". Of the sizes, height "50%" is dropped for its percent
    // sign and rowspan "12345" for having five characters where four are allowed. A bare open
    // counts when blanks or the end of the tag surround it, even within a quoted value: title="is
    // open now" sets it, title="open" does not, because quotes touch the word.
    const Case cases[] = {
        {"allowed tag kept", "<b>bold</b>", "<b>bold</b>"},
        {"name lower-cased, attributes dropped", "<B CLASS=\"x\">", "<b>"},
        {"every allowed name",
         "<strong><i><em><u><s><del><ins><mark><kbd><code><sub><sup><small><span>",
         "<strong><i><em><u><s><del><ins><mark><kbd><code><sub><sup><small><span>"},
        {"block names",
         "<ul><ol><li><blockquote><pre><table><thead><tbody><tr><caption><summary><picture><hr>",
         "<ul><ol><li><blockquote><pre><table><thead><tbody><tr><caption><summary><picture><hr>"},
        {"end tags of allowed names", "</STRONG></li></table></picture>",
         "</strong></li></table></picture>"},
        {"end tag attributes dropped", "</a href=x>", "</a>"},
        {"script shown as text", "<script>alert(1)</script>",
         "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"comment removed", "<!-- hidden -->shown", "shown"},
        {"comment over several lines", "a<!-- x\ny\r\nz -->b", "ab"},
        {"shortest comment", "<!---->a<!-- -->b-->", "ab--&gt;"},
        {"unterminated comment stays as text", "<!-- <b>x</b>", "&lt;!-- <b>x</b>"},
        {"img in a comment is not written", "<!-- <img src=\"a.png\"> -->", ""},
        {"loaded image with digits", "<img src=\"a.png\" width=\"100\" height=\"50%\">",
         "<img src=\"data:image/png;base64,QUFB\" alt=\"\" width=\"100\">"},
        {"loaded image, attributes in fixed order",
         "<img height=2 alt=\"A &amp; B\" width='1' src=a.png>",
         "<img src=\"data:image/png;base64,QUFB\" alt=\"A &amp; B\" width=\"1\" height=\"2\">"},
        {"image not loaded", "<img src=\"gone.png\" alt=\"Logo\">",
         "<span class=\"img\">\u25A3 Logo</span>"},
        {"image without alt or src", "<img>", "<span class=\"img\">\u25A3 image</span>"},
        {"source after &amp; replacement", "<img src=\"a.png?x=1&amp;y=2\">",
         "<img src=\"data:image/png;base64,QkJC\" alt=\"\">"},
        {"attribute without = is ignored", "<img alt src=\"a.png\">",
         "<img src=\"data:image/png;base64,QUFB\" alt=\"\">"},
        {"alt escaped", "<img src=\"gone.png\" alt=\"Tom's & Jerry\">",
         "<span class=\"img\">\u25A3 Tom&#39;s &amp; Jerry</span>"},
        {"unsafe link dropped", "<a href=\"javascript:x\" title=\"t\">go</a>", "<a>go</a>"},
        {"unquoted link", "<a href=page.md>", "<a href=\"page.md\">"},
        {"link trimmed and escaped", "<a href=' https://x.org/?a=1&amp;b=\"2\" '>",
         "<a href=\"https://x.org/?a=1&amp;b=&quot;2&quot;\">"},
        {"no href", "<a name=\"x\">", "<a>"},
        {"later attribute replaces earlier", "<a href=\"javascript:x\" HREF=\"ok.md\">",
         "<a href=\"ok.md\">"},
        {"alignment lower-cased", "<p align=\"CENTER\" class=\"x\">",
         "<p style=\"text-align:center\">"},
        {"alignment not accepted", "<p align=\"justify\">", "<p>"},
        {"alignment on headings and div", "<h3 align=right><div align=Left><h7 align=left>",
         "<h3 style=\"text-align:right\"><div style=\"text-align:left\">&lt;h7 align=left&gt;"},
        {"center becomes div", "<center>hi</center>", "<div style=\"text-align:center\">hi</div>"},
        {"center ignores its align", "<CENTER align=left>", "<div style=\"text-align:center\">"},
        {"details open kept", "<details open><summary>S</summary>",
         "<details open><summary>S</summary>"},
        {"details loses its attributes", "<details class=\"x\">", "<details>"},
        {"details open with a value", "<details open=\"no\">", "<details open>"},
        {"bare open in upper case", "<details OPEN>", "<details open>"},
        {"bare open inside a quoted value", "<details title=\"is open now\">", "<details open>"},
        {"open next to a quote is not bare", "<details title=\"open\">", "<details>"},
        {"open inside a word is not bare", "<details reopen>", "<details>"},
        {"open after a tab at the end", "<details\topen>", "<details open>"},
        {"source dropped, picture and img kept",
         "<picture><source srcset=\"a.webp\"><img src=\"a.png\"></picture>",
         "<picture><img src=\"data:image/png;base64,QUFB\" alt=\"\"></picture>"},
        {"dropped end tags", "</source><TRACK kind=x></track>", ""},
        {"br forms", "<br><br/><BR />", "<br><br><br>"},
        {"void end tags vanish", "</br></img></hr>x", "x"},
        {"spans: digits only, at most four", "<td colspan=\"2\" rowspan=\"12345\">",
         "<td colspan=\"2\">"},
        {"spans on th with alignment", "<th rowspan=0 colspan=3 align=RIGHT>",
         "<th style=\"text-align:right\" colspan=\"3\" rowspan=\"0\">"},
        {"numeric characters beyond digits", "<td colspan=\"\xC2\xBD\" rowspan=\"\xD9\xA3\">",
         "<td colspan=\"\xC2\xBD\" rowspan=\"\xD9\xA3\">"},
        {"empty and signed spans", "<td colspan=\"\" rowspan=\"-1\">", "<td>"},
        {"entities in text escaped again", "Tom &amp; Jerry", "Tom &amp;amp; Jerry"},
        {"custom tag read as custom", "<custom-tag>", "&lt;custom-tag&gt;"},
        {"b-note read as b", "<b-note>x</b-note>", "<b>x</b>"},
        {"invalid UTF-8 becomes U+FFFD", "<b>\xC3</b>\xFF", "<b>\xEF\xBF\xBD</b>\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) expectSanitized(c);
}

// The sources come back in document order with duplicates kept, so a caller that wants each image
// once has to remove repeats itself.
TEST(RawHTML, ImageSources) {
    // Expected lists are compared as whole vectors, so order and number of entries matter as well
    // as the values. The input can be a plain pointer here because no case contains a NUL.
    struct SourcesCase {
        const char* name;
        const char* input;
        std::vector<std::string> expected;
    };
    // Unlike sanitize, the collector does not take comments out first, so an image inside one is
    // still reported. In the broken tag case a "<" comes before the first tag's ">", so that text
    // is no tag at all and a.png is lost; the scan goes on at the second "<img" and yields b.png.
    const SourcesCase cases[] = {
        {"three quotings",
         "<img src=\"a.png\"><IMG SRC='b.png'><img src=c.png>",
         {"a.png", "b.png", "c.png"}},
        {"duplicates kept in order",
         "<img src=\"b\"><img src=\"a\"><img src=\"b\">",
         {"b", "a", "b"}},
        {"empty or missing src skipped", "<img src=\"\"><img alt=\"x\">", {}},
        {"end tags skipped", "</img src=\"a.png\">", {}},
        {"&amp; replaced", "<img src=\"a.png?x=1&amp;y=2\">", {"a.png?x=1&y=2"}},
        {"inside a comment collected", "<!-- <img src=\"c.png\"> -->", {"c.png"}},
        {"other names skipped", "<video src=\"v.mp4\"><imgx src=\"y\"><image src=z>", {}},
        {"later src wins", "<img src=\"a.png\" src=\"b.png\">", {"b.png"}},
        {"broken tag skipped", "<img src=\"a.png\" <img src=b.png>", {"b.png"}},
    };
    for (const SourcesCase& c : cases)
        EXPECT_EQ(RawHTML::imageSources(c.input), c.expected) << c.name;
}

// Hostile raw HTML: for each, the exact output, and that the output holds nothing outside the
// whitelist (elements, attributes, link schemes, image sources) when read back as HTML.
TEST(RawHTML, HoldsAgainstHostileHTML) {
    // Two rules explain many results. A tag ends at its first ">", quoted or not: <a href="x>y">
    // is read as the tag <a href="x>, whose unclosed value gives no link, followed by the text y">
    // in escaped form. Comments are taken out before tags are read: "<scr<!-- -->ipt>" first
    // becomes "<script>" and is then escaped, whereas the opposite order would leave a joined tag
    // in the output. "<!-->" does not close itself, so that comment runs on to the later "-->".
    const Case cases[] = {
        {"onerror, lower case", "<img src=x onerror=alert(1)>",
         "<span class=\"img\">\u25A3 image</span>"},
        {"onclick, mixed case", "<b OnClIcK=\"alert(1)\">x</b>", "<b>x</b>"},
        {"ONMOUSEOVER, upper case", "<div ONMOUSEOVER=alert(1) align=left>",
         "<div style=\"text-align:left\">"},
        {"ontoggle on details", "<details open ontoggle=alert(1)>", "<details open>"},
        {"handler beside a safe link", "<a href=\"https://x.org\" onclick=\"evil()\">",
         "<a href=\"https://x.org\">"},
        {"handler on a loaded image", "<IMG SRC=\"a.png\" ONERROR=\"alert(1)\" oNlOaD=x>",
         "<img src=\"data:image/png;base64,QUFB\" alt=\"\">"},
        {"handlers on a cell",
         "<td colspan=\"2\" onmouseover=\"x\" style=\"x\" background=\"javascript:x\">",
         "<td colspan=\"2\">"},
        {"javascript: href", "<a href=\"javascript:alert(1)\">", "<a>"},
        {"javascript: in mixed case", "<a href=\"JaVaScRiPt:alert(1)\">", "<a>"},
        {"javascript: unquoted", "<a href=javascript:alert(1)>", "<a>"},
        {"javascript: with a tab inside", "<a href=\"java\tscript:alert(1)\">", "<a>"},
        {"javascript: with a line feed inside", "<a href=\"java\nscript:alert(1)\">", "<a>"},
        {"javascript: with a NUL inside", "<a href=\"java\0script:alert(1)\">"sv, "<a>"},
        {"javascript: after blanks and a control", "<a href=\" \x01javascript:alert(1)\">", "<a>"},
        {"javascript: after a no-break space", "<a href=\"\xC2\xA0javascript:alert(1)\">", "<a>"},
        {"javascript: with spaces around =", "<a href = \"javascript:alert(1)\">", "<a>"},
        // Entities stay literal (the "#" then makes a relative link with a fragment).
        {"javascript: decimal entity", "<a href=\"&#106;avascript:alert(1)\">",
         "<a href=\"&amp;#106;avascript:alert(1)\">"},
        {"javascript: hex entity", "<a href=\"&#x6A;avascript:alert(1)\">",
         "<a href=\"&amp;#x6A;avascript:alert(1)\">"},
        {"javascript: entity behind &amp;", "<a href=\"&amp;#106;avascript:x\">",
         "<a href=\"&amp;#106;avascript:x\">"},
        {"entity colon stays literal", "<a href=\"javascript&#58;alert(1)\">",
         "<a href=\"javascript&amp;#58;alert(1)\">"},
        {"named entity colon stays literal", "<a href=\"javascript&amp;colon;alert(1)\">",
         "<a href=\"javascript&amp;colon;alert(1)\">"},
        {"unsafe link after a safe one", "<a href=\"https://ok\" href=\"javascript:x\">", "<a>"},
        {"vbscript: href", "<a href=\"VBScript:msgbox(1)\">", "<a>"},
        {"data: href", "<a href=\"data:text/html;base64,PHNjcmlwdD4=\">", "<a>"},
        {"data: href in mixed case with a blank", "<a href=\" DaTa:text/html,x\">", "<a>"},
        {"invalid byte before javascript:", "<a href=\"\xFFjavascript:alert(1)\">", "<a>"},
        {"data: src not from the map", "<img src=\"data:image/png;base64,QUFB\">",
         "<span class=\"img\">\u25A3 image</span>"},
        {"javascript: src", "<img src=\"javascript:alert(1)\" alt=\"x\">",
         "<span class=\"img\">\u25A3 x</span>"},
        {"svg data: src", "<img src=\"data:image/svg+xml,<svg onload=alert(1)>\">",
         "&lt;img src=&quot;data:image/svg+xml,&lt;svg onload=alert(1)&gt;&quot;&gt;"},
        {"later src replaces a loaded one", "<img src=\"a.png\" src=\"javascript:x\">",
         "<span class=\"img\">\u25A3 image</span>"},
        {"script with a source", "<SCRIPT SRC=//evil.example/x.js></SCRIPT>",
         "&lt;SCRIPT SRC=//evil.example/x.js&gt;&lt;/SCRIPT&gt;"},
        {"script split by a tag", "<scr<script>ipt>alert(1)</script>",
         "&lt;scr&lt;script&gt;ipt&gt;alert(1)&lt;/script&gt;"},
        {"script joined by a removed comment", "<scr<!-- -->ipt>alert(1)</script>",
         "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"script with a NUL in its name", "<scr\0ipt>alert(1)</script>"sv,
         "&lt;scr\0ipt&gt;alert(1)&lt;/script&gt;"sv},
        {"style element", "<style>body{display:none}</style>",
         "&lt;style&gt;body{display:none}&lt;/style&gt;"},
        {"style attribute", "<p style=\"position:fixed;top:0\">", "<p>"},
        {"svg onload", "<svg onload=alert(1)>", "&lt;svg onload=alert(1)&gt;"},
        {"script inside svg", "<svg><script>alert(1)</script></svg>",
         "&lt;svg&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;/svg&gt;"},
        {"math namespace confusion",
         "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>",
         "&lt;math&gt;&lt;mtext&gt;<table>&lt;mglyph&gt;&lt;style&gt;<span class=\"img\">\u25A3 "
         "image</span>"},
        {"math href", "<math href=\"javascript:alert(1)\">x</math>",
         "&lt;math href=&quot;javascript:alert(1)&quot;&gt;x&lt;/math&gt;"},
        {"unterminated tag", "<img src=x onerror=alert(1)", "&lt;img src=x onerror=alert(1)"},
        {"unterminated tag before a tag", "<b onclick=x <i>y", "&lt;b onclick=x <i>y"},
        {"unterminated comment", "<!-- <script>alert(1)</script>",
         "&lt;!-- &lt;script&gt;alert(1)&lt;/script&gt;"},
        {"comment opened as <!-->", "<!--> <b onclick=x>x</b> -->", ""},
        {"> inside a quoted value", "<a href=\"x>y\">", "<a>y&quot;&gt;"},
        {"> inside a value hides a link", "<a title=\"x>\" href=\"javascript:alert(1)\">",
         "<a>&quot; href=&quot;javascript:alert(1)&quot;&gt;"},
        {"quote breakout in alt", "<img src=\"a.png\" alt='x\" onerror=\"alert(1)'>",
         "<img src=\"data:image/png;base64,QUFB\" alt=\"x&quot; onerror=&quot;alert(1)\">"},
        {"quote breakout in href", "<a href='https://x/\" onclick=\"alert(1)'>",
         "<a href=\"https://x/&quot; onclick=&quot;alert(1)\">"},
        {"quote breakout in width", "<img src=\"a.png\" width='1\" onload=\"x'>",
         "<img src=\"data:image/png;base64,QUFB\" alt=\"\">"},
        {"names that end or start like href",
         "<a xhref=\"javascript:x\" href-=\"y\" data-href=\"z\">", "<a>"},
        {"name with a colon", "<a href:x=\"javascript:y\" xlink:href=\"javascript:z\">", "<a>"},
        {"slashes between attributes", "<img/src=\"javascript:x\"/onerror=alert(1)>",
         "<span class=\"img\">\u25A3 image</span>"},
        {"slash before a safe href", "<a/href=\"https://ok\">", "<a href=\"https://ok\">"},
        {"tab between name and attribute", "<a\thref=\"javascript:alert(1)\">", "<a>"},
        {"iframe", "<iframe src=\"https://evil\">", "&lt;iframe src=&quot;https://evil&quot;&gt;"},
        {"object and embed", "<object data=\"x.swf\"><embed src=\"x.swf\">",
         "&lt;object data=&quot;x.swf&quot;&gt;&lt;embed src=&quot;x.swf&quot;&gt;"},
        {"form with formaction",
         "<form action=\"https://evil\"><input type=submit formaction=javascript:x>",
         "&lt;form action=&quot;https://evil&quot;&gt;&lt;input type=submit "
         "formaction=javascript:x&gt;"},
        {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">",
         "&lt;meta http-equiv=&quot;refresh&quot; "
         "content=&quot;0;url=javascript:alert(1)&quot;&gt;"},
        {"base and link",
         "<base href=\"https://evil/\"><link rel=stylesheet href=https://evil/x.css>",
         "&lt;base href=&quot;https://evil/&quot;&gt;&lt;link rel=stylesheet "
         "href=https://evil/x.css&gt;"},
        {"escaped markup in text stays text", "&lt;script&gt;&#60;b&#62;",
         "&amp;lt;script&amp;gt;&amp;#60;b&amp;#62;"},
        {"stray > and quotes in text", "a > b \"c\" 'd'", "a &gt; b &quot;c&quot; &#39;d&#39;"},
    };
    // Stops the build when the table falls below 40 entries, so cases cannot be thinned out
    // unnoticed.
    static_assert(std::size(cases) >= 40);
    for (const Case& c : cases) expectSanitized(c);
}

// The checker itself must see what it is there to catch.
TEST(RawHTML, WhitelistCheckerFindsViolations) {
    // Each text breaks the whitelist in its own way: a foreign element, an extra attribute, an
    // unquoted value, a loose "&" or ">", an unfinished tag. The entry with "&#9;" requires the
    // checker to look through character references, as a browser does, instead of comparing the
    // raw letters of the scheme.
    const std::string_view unsafe[] = {
        "<script>",
        "<b onclick=\"x\">",
        "<a href=\"javascript:x\">",
        "<a href=\"JAVA&#9;SCRIPT:x\">",
        "<a href=\"java&amp;script:x\">",
        "<img src=\"https://evil/x.png\" alt=\"\">",
        "<p style=\"color:red\">",
        "<span class=\"x\">",
        "<svg>",
        "<a href=x>",
        "a & b",
        "a > b",
        "<b",
    };
    // A checker that always returned an empty string would let every other use of it here pass;
    // this loop is what rules that out.
    for (std::string_view html : unsafe) EXPECT_NE(whitelistViolation(html, images()), "") << html;
}

// The scanner against the defining regular expressions, run directly, over random texts:
// tags built from names and attribute pieces, between pieces that matter to the syntax.
TEST(RawHTML, AgreesWithTheDefiningPatterns) {
    // Loose fragments put between the built tags. They can open a comment that swallows the tags
    // after it, leave a "<" in front of one, or add a "-->" without an opener. "\xFF" is never
    // valid in UTF-8, so the handling of broken bytes is compared too.
    const std::string_view pieces[] = {
        "<", ">",  "/",  "</",    "<!--", "-->", "-",   "=",  "\"",       "'",
        " ", "\t", "\n", "&amp;", "&",    "a",   "img", "x9", "\xC3\xA9", "\xFF",
    };
    // A leading slash turns an entry into an end tag. The list mixes names that are kept, dropped,
    // converted and escaped, and "IMG" checks that case is ignored.
    const std::string_view names[] = {"a",  "b",  "img",    "IMG",    "details", "td",
                                      "th", "p",  "center", "source", "script",  "x9",
                                      "br", "h7", "/a",     "/img",   "/center", "/source"};
    // No piece contains "<" or ">", so nothing drawn from here can end a tag early or start
    // another one. "=" is listed twice and is therefore drawn twice as often as any other piece.
    // The blanks include ones beyond ASCII, such as the no-break space "\xC2\xA0", because the
    // patterns and the scanner must agree on what separates attributes.
    const std::string_view attributePieces[] = {
        " ",
        "  ",
        "\t",
        "\v",
        "\f",
        "\r\n",
        "\xC2\xA0",
        "\xC2\x85",
        "\xE3\x80\x80",
        "=",
        "=",
        "\"",
        "'",
        "/",
        "src",
        "alt",
        "href",
        "HREF",
        "open",
        "OPEN",
        "width",
        "height",
        "colspan",
        "rowspan",
        "align",
        "-",
        ":",
        "left",
        "Center",
        "a.png",
        "1",
        "12",
        "12345",
        "\xC2\xBD",
        "\xCC\x81",
        "javascript:",
        "https://x",
        "x",
        "&amp;",
        "\xC3\xA9",
        "\xE2\x80\xA8",
    };
    const std::string_view blanks[] = {" ", "\t", "\v", "\xC2\x85", "\xC2\xA0", "\n", "/"};
    // The last two are legal-looking names that no rule accepts: one with a hyphen and a colon,
    // one starting with a digit.
    const std::string_view attributeNames[] = {"src",     "SRC",   "alt",    "href",
                                               "open",    "width", "height", "colspan",
                                               "rowspan", "align", "x-y:z",  "9a"};
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced. The
    // engine's sequence is laid down by the C++ standard but that of uniform_int_distribution is
    // not, so another standard library may produce other texts. Adding an entry to a list or a
    // draw to the loop also changes the texts that follow.
    std::mt19937 random(20261218);
    // Takes the array by reference so that std::size still knows its length. The distribution
    // includes both ends, hence the minus one; an empty array would make that wrap around, so the
    // lists must not be empty.
    auto pick = [&](auto& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, std::size(from) - 1)(random)];
    };
    // Includes both 0 and most, so count(2) == 0 holds one time in three and count(1) == 0 one
    // time in two.
    auto count = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // Up to twelve parts; a first draw of 0 leaves the text empty, so the empty input is
        // covered as well.
        for (int n = count(12); n > 0; --n) {
            // One part in three is a loose fragment, the others are complete tags. Evenly drawn
            // fragments alone would seldom form a tag with attributes.
            if (count(2) == 0) {
                text += pick(pieces);
                continue;
            }
            text += "<";
            text += pick(names);
            // Up to six additions per tag, about half of them loose pieces, so well-formed
            // attributes end up next to stray quotes, "=" signs and names.
            for (int k = count(6); k > 0; --k) {
                if (count(1) == 0) {
                    text += pick(attributePieces);
                    continue;
                }
                // Something shaped like an attribute: blank, name, "=", value pieces.
                text += pick(blanks);
                // A name may repeat within one tag, in the same or another case, which exercises
                // the rule that the later attribute wins.
                text += pick(attributeNames);
                // Blanks around "=" are allowed, so a third of the attributes get one before it,
                // and independently a third get one after it. The draw can also be "/".
                if (count(2) == 0) text += pick(blanks);
                text += "=";
                if (count(2) == 0) text += pick(blanks);
                // Quotes come only from the pieces, so a value can be empty, bare, quoted, or
                // opened and never closed.
                for (int v = count(3); v > 0; --v) text += pick(attributePieces);
            }
            text += ">";
        }
        const std::string out = RawHTML::sanitize(text, images());
        // An ASSERT ends the test at the first difference, since one disagreement tends to show up
        // in many rounds. The message prints the generated text, which can be copied into a fixed
        // case.
        ASSERT_EQ(out, tolva::testing::referenceSanitize(text, images())) << text;
        ASSERT_EQ(RawHTML::imageSources(text), tolva::testing::referenceImageSources(text)) << text;
        // Agreement with the reference would not reveal a mistake that both share, so the output
        // is also held against the whitelist.
        ASSERT_EQ(whitelistViolation(out, images()), "") << text << " -> " << out;
    }
}

// Texts that make backtracking patterns quadratic come out right (their cost is measured by
// the benchmarks).
TEST(RawHTML, HostileSizes) {
    // Without a ">" no tag can close, so each "<" becomes the four characters "&lt;" and 100000
    // characters grow to 400000.
    const std::string unclosed(100000, '<');
    EXPECT_EQ(RawHTML::sanitize(unclosed, images()).size(), unclosed.size() * 4);

    // Every "<" begins a plausible tag name that no ">" ever completes, so the whole text must
    // come out as plain escaping would give it.
    std::string names;
    for (int i = 0; i < 20000; ++i) names += "<a" + std::string(5, 'b');
    EXPECT_EQ(RawHTML::sanitize(names, images()), tolva::HTMLEscaping::escape(names));

    // Many openers without an end, used twice below: once with a single "-->" added, once as they
    // are.
    std::string comments;
    for (int i = 0; i < 20000; ++i) comments += "<!--<b>";
    // The first "<!--" pairs with the one "-->" and takes all the openers between them along,
    // leaving only "x".
    EXPECT_EQ(RawHTML::sanitize(comments + "-->x", images()), "x");
    // With no "-->" anywhere, each opener is escaped as text while the <b> after it is still read
    // as a tag: 10 characters per repeat, 200000 in total.
    EXPECT_EQ(RawHTML::sanitize(comments, images()).size(),
              20000 * std::string("&lt;!--<b>").size());

    // The long word has no "=" and is ignored as an attribute, yet the scan must carry on past it
    // to find src.
    const std::string longAttribute = "<img " + std::string(100000, 'x') + " src=a.png>";
    EXPECT_EQ(RawHTML::sanitize(longAttribute, images()),
              "<img src=\"data:image/png;base64,QUFB\" alt=\"\">");
    // The quote is never closed before the ">", so there is no value, and the scanner must not
    // fall back to reading the quote and the text after it as an unquoted one.
    EXPECT_EQ(RawHTML::imageSources("<img src=\"" + std::string(100000, 'x') + ">"),
              std::vector<std::string>{});
}
