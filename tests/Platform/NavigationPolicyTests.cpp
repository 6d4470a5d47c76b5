/*
 * Checks the decision for each kind of navigation: whether the view may load the address, and
 * which link, if any, goes to the desktop instead. A load passes when the program has announced it
 * as its own. A clicked link never loads in the view, and is handed on if its scheme is a web or
 * mail one.
 */
#include <gtest/gtest.h>

#include "Platform/NavigationPolicy.hpp"

using tolva::NavigationPolicy;
using Kind = NavigationPolicy::Kind;
using Decision = NavigationPolicy::Decision;

TEST(NavigationPolicy, OnlyOwnLoadsPassAndWebLinksLeaveForTheDesktop) {
    struct Case {
        const char* name;
        Kind kind;
        const char* uri;
        bool ownLoadPending;
        Decision decision;
    };
    // An empty {} expects the default decision, with nothing opened. Several rows set
    // ownLoadPending although the navigation is not the program's own: a pending load must not let
    // a clicked link, a form, a reload or a step back slip through with it.
    const Case cases[] = {
        {"own load", Kind::other, "about:blank", true, {true, std::nullopt}},
        {"load the page started",
         Kind::other,
         "https://example.org/",
         false,
         {false, std::nullopt}},
        {"https link",
         Kind::linkClicked,
         "https://example.org/a",
         false,
         {false, "https://example.org/a"}},
        {"http link",
         Kind::linkClicked,
         "http://example.org/",
         true,
         {false, "http://example.org/"}},
        {"scheme in capitals",
         Kind::linkClicked,
         "HTTPS://EXAMPLE.ORG/",
         false,
         {false, "HTTPS://EXAMPLE.ORG/"}},
        {"mailto link", Kind::linkClicked, "mailto:a@b.c", false, {false, "mailto:a@b.c"}},
        {"file link", Kind::linkClicked, "file:///etc/passwd", false, {}},
        {"javascript link", Kind::linkClicked, "javascript:alert(1)", false, {}},
        {"anchor in the page", Kind::linkClicked, "about:blank#x", false, {}},
        {"bare anchor", Kind::linkClicked, "#x", false, {}},
        {"relative link", Kind::linkClicked, "other.md", false, {}},
        {"data link", Kind::linkClicked, "data:text/html,<b>x</b>", false, {}},
        {"scheme after a space", Kind::linkClicked, " https://example.org/", false, {}},
        {"empty", Kind::linkClicked, "", false, {}},
        {"form submission", Kind::formSubmitted, "https://example.org/form", true, {}},
        {"form resubmission", Kind::formResubmitted, "https://example.org/form", true, {}},
        {"reload", Kind::reload, "about:blank", true, {}},
        {"back or forward", Kind::backForward, "https://example.org/", true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NavigationPolicy::decide(c.kind, c.uri, c.ownLoadPending), c.decision) << c.name;
    }
}

TEST(NavigationPolicy, TextWithANulIsNeverOpened) {
    using namespace std::string_view_literals;
    EXPECT_EQ(NavigationPolicy::decide(Kind::linkClicked, "https://a.example/\0file:///x"sv, false),
              Decision{});
}
