#include <gtest/gtest.h>

#include "App/Shell/ViewMode.hpp"

namespace tolva {
namespace {

TEST(ViewMode, StoredNamesAndWhatTheyShow) {
    struct Case {
        const char* stored;
        ViewMode shown;
        bool segmentChosen;
    };
    const Case cases[] = {
        {"write", ViewMode::write, true}, {"code", ViewMode::code, true},
        {"split", ViewMode::split, true}, {"bogus", ViewMode::write, false},
        {"", ViewMode::write, false},     {"Split", ViewMode::write, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ViewMode::shown(c.stored), c.shown) << c.stored;
        EXPECT_EQ(ViewMode::fromRawValue(c.stored).has_value(), c.segmentChosen) << c.stored;
    }
}

// Pressing the two commands one after the other from each starting mode.
TEST(ViewMode, TogglesFromEveryMode) {
    struct Case {
        const char* from;
        const char* markdown;  // after "Toggle Markdown"
        const char* split;     // after "Toggle Split View"
    };
    const Case cases[] = {
        {"write", "code", "split"}, {"code", "write", "split"}, {"split", "code", "write"},
        {"bogus", "code", "split"}, {"", "code", "split"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ViewMode::toggledMarkdown(c.from), c.markdown) << c.from;
        EXPECT_EQ(ViewMode::toggledSplit(c.from), c.split) << c.from;
    }
    // Pressed twice, each command comes back to write.
    EXPECT_EQ(ViewMode::toggledMarkdown(ViewMode::toggledMarkdown("split")), "write");
    EXPECT_EQ(ViewMode::toggledSplit(ViewMode::toggledSplit("code")), "write");
}

}  // namespace
}  // namespace tolva
