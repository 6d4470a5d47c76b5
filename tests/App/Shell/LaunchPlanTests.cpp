/*
 * Checks how a launch request is turned into a list of windows. One table drives the single test:
 * a row gives the requested files, whether this is the first start, the last session and the
 * leftover drafts, and then the windows expected from them. A lookup over a fixed map plays the
 * part of the stored view modes and is handed to the plan as a callback.
 */
#include <gtest/gtest.h>

#include <map>

#include "App/Shell/LaunchPlan.hpp"

namespace tolva {
namespace {

using Window = LaunchPlan::Window;
using Draft = DraftStore::Draft;

TEST(LaunchPlan, WhichWindowsOpen) {
    const std::map<std::string, std::string> stored{{"/d/a.md", "code"}, {"/d/s.md", "split"}};
    // The lookup matches the path as spelled, so "/d/./a.md" would not find the entry for
    // "/d/a.md". A file without an entry gives nullopt, and the plan has to take its mode from
    // elsewhere.
    const LaunchPlan::StoredMode storedMode =
        [&](const std::filesystem::path& file) -> std::optional<std::string> {
        auto found = stored.find(file.string());
        if (found == stored.end()) return std::nullopt;
        return found->second;
    };
    // The draft's mode "split" differs on purpose from the stored "code" of the same file: the row
    // that joins the two expects "split", so the draft wins.
    const Draft titled{"d1", std::filesystem::path("/d/a.md"), "split", "typed into a"};
    const Draft untitled{"d2", std::nullopt, "code", "typed into untitled"};
    const Draft other{"d3", std::filesystem::path("/d/other.md"), "write", "typed into other"};
    // /d/s.md has a stored "split" that must beat the session's "write". /d/t.md has no stored
    // mode, so the session's "code" stays.
    const std::vector<SessionStore::Window> session{{"/d/s.md", "write"}, {"/d/t.md", "code"}};

    struct Case {
        const char* name;
        std::vector<std::filesystem::path> files;
        bool first;
        std::vector<SessionStore::Window> session;
        std::vector<Draft> drafts;
        std::vector<Window> expected;
    };
    const Case cases[] = {
        {"a plain first start with nothing left opens one untitled window",
         {},
         true,
         {},
         {},
         {{std::nullopt, std::nullopt, "write"}}},
        {"files open in order, each in its stored mode, duplicates once",
         {"/d/a.md", "/d/b.md", "/d/./a.md"},
         true,
         session,
         {},
         {{"/d/a.md", std::nullopt, "code"}, {"/d/b.md", std::nullopt, "write"}}},
        {"a plain first start reopens the last session, the stored mode first",
         {},
         true,
         session,
         {},
         {{"/d/s.md", std::nullopt, "split"}, {"/d/t.md", std::nullopt, "code"}}},
        {"drafts join their file's window or get their own",
         {"/d/a.md"},
         true,
         session,
         {titled, untitled, other},
         {{"/d/a.md", titled, "split"},
          {std::nullopt, untitled, "code"},
          {"/d/other.md", other, "write"}}},
        {"a plain start with only drafts brings back just the drafts",
         {},
         true,
         {},
         {untitled},
         {{std::nullopt, untitled, "code"}}},
        {"a later request opens its files and no drafts",
         {"/d/b.md"},
         false,
         session,
         {untitled},
         {{"/d/b.md", std::nullopt, "write"}}},
        {"a later plain request plans nothing (the running program comes forward)",
         {},
         false,
         session,
         {untitled},
         {}},
    };
    for (const Case& c : cases) {
        // Whole lists are compared, so a wrong order or an extra window fails as well as a wrong
        // mode.
        EXPECT_EQ(LaunchPlan::windows(c.files, c.first, c.session, c.drafts, storedMode),
                  c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace tolva
