#include <gtest/gtest.h>

#include <string>

#include "Platform/Localization.hpp"

TEST(Localization, ComposePutsValuesWhereTheTextSays) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"The file \u201C%1\u201D couldn\u2019t be saved: %2.",
         "The file \u201Cnotes.md\u201D couldn\u2019t be saved: no space left."},
        {"%2 before %1", "no space left before notes.md"},
        {"100%% of %1", "100% of notes.md"},
        {"%3 stays, as does %a and a lone %", "%3 stays, as does %a and a lone %"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tolva::compose(c.text, {"notes.md", "no space left"}), c.expected) << c.text;
    }
    // A value is put in as it is, never read for numbers again.
    EXPECT_EQ(tolva::compose("[%1]", {"%1%2"}), "[%1%2]");
    // With no translations shipped, a looked-up text reads as written.
    EXPECT_STREQ(_("Cancel"), "Cancel");
}
