/*
 * Checks which links may leave the program and that they leave unchanged. The scheme policy is
 * tested first by itself, for narrow and UTF-16 text, then through ExternalLink, where the
 * question isOpenable and the act open must agree. A Recording that is alive during open collects
 * the links handed over, so the tests compare its list with what they passed in.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Platform/ExternalLink.hpp"
#include "Platform/LinkPolicy.hpp"

using tolva::ExternalLink;
using tolva::LinkPolicy;

TEST(LinkPolicy, LetsOutWebAndMailSchemesInAnyCase) {
    struct Case {
        std::string_view scheme;
        bool allowed;
    };
    const Case cases[] = {
        {"http", true},        {"HTTPS", true}, {"MailTo", true},   {"https ", false},
        {"javascript", false}, {"file", false}, {"ftp", false},     {"", false},
        {"httpss", false},     {"htt", false},  {"mailto:", false}, {"\xC4\xB0http", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinkPolicy::allowsScheme(c.scheme), c.allowed) << c.scheme;
        // Each byte becomes one UTF-16 unit without UTF-8 decoding, so the row with \xC4\xB0 does
        // not produce U+0130 here. The checks after the loop cover the real character.
        const std::u16string wide(c.scheme.begin(), c.scheme.end());
        EXPECT_EQ(LinkPolicy::allowsScheme(std::u16string_view(wide)), c.allowed) << c.scheme;
    }
    // A character outside ASCII never folds onto a letter of these names.
    EXPECT_FALSE(LinkPolicy::allowsScheme(std::u16string_view(u"\u0130ttp")));
    EXPECT_FALSE(LinkPolicy::allowsScheme(std::u16string_view(u"http\u212A")));
}

TEST(ExternalLink, OpensOnlyAbsoluteLinksWithAnAllowedSchemeAsWritten) {
    struct Case {
        const char* name;
        std::string uri;
        bool opened;
    };
    const Case cases[] = {
        {"web", "https://example.org/a?b#c", true},
        {"upper case scheme", "HTTP://example.org/", true},
        {"mail", "mailto:a@b.c", true},
        {"script", "javascript:alert(1)", false},
        {"file", "file:///etc/passwd", false},
        {"relative", "docs/readme.md", false},
        {"no scheme", ":https://x", false},
        {"leading blank", " https://example.org/", false},
        {"blank in scheme", "ht tp://example.org/", false},
        {"tab in scheme", "java\tscript:x", false},
        {"scheme starts with digit", "1http://x", false},
        {"empty", "", false},
        {"nul after an allowed scheme", std::string("https://a\0b", 11), false},
        {"custom handler", "x-tolva:open", false},
    };
    for (const Case& c : cases) {
        // A fresh recording for each row, made before open is called, so the list holds this row's
        // link or nothing.
        ExternalLink::Recording recording;
        EXPECT_EQ(ExternalLink::isOpenable(c.uri), c.opened) << c.name;
        EXPECT_EQ(ExternalLink::open(c.uri), c.opened) << c.name;
        const std::vector<std::string> expected =
            c.opened ? std::vector<std::string>{c.uri} : std::vector<std::string>{};
        // Handed over exactly as given: nothing trimmed, decoded or lower-cased.
        EXPECT_EQ(recording.uris(), expected) << c.name;
    }
}

TEST(ExternalLink, RecordingKeepsEveryLinkInOrderAndEndsWithItsLife) {
    {
        ExternalLink::Recording recording;
        EXPECT_TRUE(ExternalLink::open("https://a.example/"));
        EXPECT_FALSE(ExternalLink::open("ftp://b.example/"));
        EXPECT_TRUE(ExternalLink::open("mailto:c@d.e"));
        EXPECT_EQ(recording.uris(),
                  (std::vector<std::string>{"https://a.example/", "mailto:c@d.e"}));
    }
    // The first recording ended with the block above. A new one must not show the two links
    // gathered there.
    ExternalLink::Recording next;
    EXPECT_TRUE(next.uris().empty());
}
