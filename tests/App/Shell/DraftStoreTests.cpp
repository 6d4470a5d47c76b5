/*
 * Pins the text form of a draft and the folder that holds one file per draft. The first two tests
 * stay in memory: encode turns a draft into bytes, and decode, given the id separately, returns
 * the draft or nothing. The last two work on real files in a temporary folder, where write, all
 * and remove must agree on which files count as drafts and which ids are acceptable.
 */
#include <gtest/gtest.h>

#include <thread>

#include "App/Shell/DraftStore.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

using Draft = DraftStore::Draft;
using testing::TempFolder;
using testing::writeFile;

TEST(DraftStore, EncodingKeepsAnyTextAndPath) {
    // The third draft's path and text imitate header fields and contain line breaks, so decoding
    // has to go by the stored lengths. The fourth passes 8 explicitly because a plain C string
    // would end at the zero byte after "nul".
    const Draft drafts[] = {
        {"a1", std::filesystem::path("/home/u/Trip Notes.md"), "split", "# Trip\r\n\r\nday 1\n"},
        {"b2", std::nullopt, "code", ""},
        {"c3", std::filesystem::path("/odd\nname:7\n.md"), "bogus", "mode 3:abc\n\nfile -\n"},
        {"d4", std::filesystem::path("/d/x.md"), "", std::string("nul\0byte", 8)},
    };
    for (const Draft& draft : drafts) {
        const std::string bytes = DraftStore::encode(draft);
        EXPECT_EQ(DraftStore::decode(draft.id, bytes), draft) << draft.id;
    }
}

TEST(DraftStore, DecodeRejectsWhatIsNoDraft) {
    // In the layout of the literals below, its first 30 bytes end right after "mode 5", in the
    // middle of a field.
    const std::string good = DraftStore::encode({"a", std::nullopt, "write", "text"});
    const std::string cases[] = {
        "",
        "hello",
        "tolva-md draft 2\nfile -\nmode 5:write\n\ntext",
        "tolva-md draft 1\nfile 99:/short\nmode 5:write\n\ntext",  // length past the end
        "tolva-md draft 1\nfile -\nmode 5:write\ntext",            // no empty line
        "tolva-md draft 1\nmode 5:write\n\ntext",                  // no file field
        "tolva-md draft 1\nfile -\nmode -\n\ntext",                // mode missing
        good.substr(0, 30),
    };
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(DraftStore::decode("a", bytes).has_value()) << bytes;
    }
    // Shows that the rejections above do not come from a decode that refuses everything.
    EXPECT_TRUE(DraftStore::decode("a", good).has_value());
}

TEST(DraftStore, WriteListRemove) {
    TempFolder folder;
    const DraftStore store(folder / "state" / "drafts");
    EXPECT_TRUE(store.all().empty());  // no folder yet

    const Draft first{DraftStore::newId(), std::filesystem::path("/d/a.md"), "write", "one"};
    Draft second{DraftStore::newId(), std::nullopt, "code", "two"};
    EXPECT_NE(first.id, second.id);
    store.write(first);
    // Keeps the two writes apart in time, since the list below is expected in the order first,
    // second.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    store.write(second);
    second.text = "two, later";
    store.write(second);  // replaces, keeps one file per window

    // Junk in the folder is skipped.
    writeFile(store.folder() / "junk.draft", "not a draft");
    // The content is a valid draft, so only the file's name keeps it out of the list.
    writeFile(store.folder() / "notes.txt", "tolva-md draft 1\nfile -\nmode 5:write\n\nx");
    std::filesystem::create_directory(store.folder() / "dir.draft");

    EXPECT_EQ(store.all(), (std::vector<Draft>{first, second}));
    store.remove(first.id);
    // Unlike write, remove passes over an unknown or unusable id without throwing.
    store.remove("missing");
    store.remove("../../escape");
    // Left over are second's file and the three junk entries, the four counted below.
    EXPECT_EQ(store.all(), (std::vector<Draft>{second}));
    // No temporary files are left behind by the replacing writes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store.folder()),
                            std::filesystem::directory_iterator()),
              4);
}

TEST(DraftStore, IdsThatCouldLeaveTheFolderAreRefused) {
    TempFolder folder;
    const DraftStore store(folder / "drafts");
    EXPECT_THROW(store.write({"../x", std::nullopt, "write", "t"}), std::system_error);
    EXPECT_THROW(store.write({"", std::nullopt, "write", "t"}), std::system_error);
    // Joined to the folder unchecked, "../x" would have ended up here.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.draft"));
}

}  // namespace
}  // namespace tolva
