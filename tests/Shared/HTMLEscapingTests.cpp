/*
 * Checks three small filters between Markdown text and HTML: escaping of special characters,
 * recognition of an alert's marker line, and the choice of link destinations that may appear on a
 * page. The last two return no value for input they do not accept.
 */
#include <gtest/gtest.h>

#include "Shared/AlertKind.hpp"
#include "Shared/HTMLEscaping.hpp"
#include "Shared/SafeURL.hpp"

using tolva::AlertKind;
using tolva::HTMLEscaping;
using tolva::SafeURL;

TEST(HTMLEscaping, EscapesTheFiveCharactersOnly) {
    EXPECT_EQ(HTMLEscaping::escape(std::string_view("a < b & c")), "a &lt; b &amp; c");
    // Escaping does not look for existing entities: "&amp;" becomes "&amp;amp;". Bytes outside
    // ASCII pass unchanged.
    EXPECT_EQ(HTMLEscaping::escape(std::string_view("\"x\" 'y' >\xC3\xA9&amp;")),
              "&quot;x&quot; &#39;y&#39; &gt;\xC3\xA9&amp;amp;");
    EXPECT_EQ(HTMLEscaping::escape(std::u16string_view(u"<\u00E9>")), u"&lt;\u00E9&gt;");
    EXPECT_EQ(HTMLEscaping::escape(std::string_view("")), "");
}

TEST(HTMLEscaping, AlertKinds) {
    struct Case {
        const char* text;
        std::optional<std::string_view> expected;
    };
    // Letter case and blanks around the marker do not matter, a no-break space included. Blanks
    // inside the brackets, text behind them or a line feed in front rule it out.
    const Case cases[] = {
        {"[!NOTE]", "note"},           {"[!Note]", "note"},
        {"  [!note] ", "note"},        {"[!Tip]", "tip"},
        {"[!IMPORTANT]", "important"}, {"\t[!warning]\xC2\xA0", "warning"},
        {"[!CAUTION]", "caution"},     {"[! note]", std::nullopt},
        {"[!NOTE]x", std::nullopt},    {"[!INFO]", std::nullopt},
        {"[!tip].", std::nullopt},     {"", std::nullopt},
        {"\n[!note]", std::nullopt},   {"[!]", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlertKind::of(std::string_view(c.text)), c.expected) << c.text;
    }
}

TEST(HTMLEscaping, SafeURLs) {
    struct Case {
        const char* destination;
        std::optional<std::string> expected;
    };
    // A colon ends a scheme only if no slash, question mark or number sign comes before it, so
    // "notes/a:b.md" is a relative path. Spaces or control characters inside a scheme do not hide
    // it. Accepted destinations keep their case and lose only the outer whitespace.
    const Case cases[] = {
        {"", std::nullopt},
        {"HTTPS://host/page", "HTTPS://host/page"},
        {"  http://a.b/c d \n", "http://a.b/c d"},
        {"mailto:me@x.org", "mailto:me@x.org"},
        {"data:text/html,x", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"JAVASCRIPT:x", std::nullopt},
        {"ja vascript:x", std::nullopt},
        {"ja\tvascript:x", std::nullopt},
        {"java\x01script:x", std::nullopt},
        {"java\nscript:x", std::nullopt},
        {"vbscript:x", std::nullopt},
        {"notes/a:b.md", "notes/a:b.md"},
        {"#x:y", "#x:y"},
        {"?q=a:b", "?q=a:b"},
        {"page.md", "page.md"},
        {"\x7fjavascript:x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafeURL::of(std::optional<std::string_view>(c.destination)), c.expected)
            << c.destination;
    }
    // A missing destination gives the same result as an empty one.
    EXPECT_EQ(SafeURL::of(std::optional<std::string_view>()), std::nullopt);
}
