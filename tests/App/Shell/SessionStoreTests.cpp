#include <gtest/gtest.h>

#include <cstdlib>

#include "App/Shell/SessionStore.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

using testing::TempFolder;
using testing::writeFile;

TEST(SessionStore, ModesAndWindowsSurviveAReopen) {
    TempFolder folder;
    const std::filesystem::path file = folder / "state" / "session.json";
    {
        SessionStore store(file);
        EXPECT_EQ(store.mode("/d/a.md"), std::nullopt);
        store.setMode("/d/a.md", "split");
        store.setMode("/d/b.md", "code");
        store.setMode("/d/a.md", "bogus");  // stored as given; the window reads it as write
        store.setOpenWindows({{"/d/b.md", "code"}, {"/d/\u00e9t\u00e9.md", "write"}});
    }
    SessionStore again(file);
    EXPECT_EQ(again.mode("/d/a.md"), "bogus");
    EXPECT_EQ(again.mode("/d/b.md"), "code");
    EXPECT_EQ(again.openWindows(), (std::vector<SessionStore::Window>{
                                       {"/d/b.md", "code"}, {"/d/\u00e9t\u00e9.md", "write"}}));
}

TEST(SessionStore, OnlyTheMostRecentModesAreKept) {
    TempFolder folder;
    SessionStore store(folder / "session.json");
    for (std::size_t i = 0; i <= SessionStore::modeLimit; ++i) {
        store.setMode("/d/" + std::to_string(i) + ".md", "code");
    }
    store.setMode("/d/1.md", "split");  // stored again: now the most recent
    store.setMode("/d/new.md", "code");
    SessionStore again(folder / "session.json");
    EXPECT_EQ(again.mode("/d/0.md"), std::nullopt);
    EXPECT_EQ(again.mode("/d/2.md"), std::nullopt);
    EXPECT_EQ(again.mode("/d/1.md"), "split");
    EXPECT_EQ(again.mode("/d/3.md"), "code");
    EXPECT_EQ(again.mode("/d/new.md"), "code");
}

TEST(SessionStore, CorruptFilesReadAsEmpty) {
    TempFolder folder;
    const std::string cases[] = {"", "{", "[1,2]", R"({"modes":{"a":"b"},"windows":"x"})",
                                 R"({"modes":[["/a"],[1,"x"]],"windows":[{"mode":"code"},7]})"};
    for (const std::string& bytes : cases) {
        writeFile(folder / "session.json", bytes);
        SessionStore store(folder / "session.json");
        EXPECT_EQ(store.mode("/a"), std::nullopt) << bytes;
        EXPECT_TRUE(store.openWindows().empty()) << bytes;
    }
}

TEST(SessionStore, StateFolderFollowsXdgStateHome) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string keep = saved ? saved : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_STATE_HOME", "/tmp/state-here", 1);
    EXPECT_EQ(SessionStore::stateFolder(), "/tmp/state-here/tolva-md");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(SessionStore::stateFolder(), "/home/someone/.local/state/tolva-md");
    ::setenv("HOME", home.c_str(), 1);
    if (saved) {
        ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

}  // namespace
}  // namespace tolva
