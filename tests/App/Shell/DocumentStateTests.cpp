/*
 * Exercises a document's life between memory and disk: opening, editing, saving and restoring a
 * draft. Two comparisons run through the tests. Whether the document is modified depends on its
 * text against the text last read or written, and whether a save must ask first depends on the
 * file on disk against its state at that moment. Every test that needs files works in its own
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "App/Shell/DocumentState.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
using Check = DocumentState::SaveCheck;

// An untitled document is compared with empty text, so deleting everything typed makes it
// unmodified again. With no file behind it there is nothing to overwrite, and the check answers
// write.
TEST(DocumentState, UntitledIsModifiedOnlyWithText) {
    DocumentState state = DocumentState::untitled();
    EXPECT_FALSE(state.isModified());
    EXPECT_EQ(state.title(), "Untitled");
    state.setText("x");
    EXPECT_TRUE(state.isModified());
    EXPECT_EQ(state.title(), "*Untitled");
    state.setText("");
    EXPECT_FALSE(state.isModified());
    EXPECT_EQ(state.checkBeforeSave(), Check::write);
}

// The text keeps its \r\n line ends both ways; converting them on opening or saving would make an
// untouched document differ from its file.
TEST(DocumentState, OpenEditSaveReadBack) {
    TempFolder folder;
    const auto file = folder / "notes.md";
    writeFile(file, "# Notes\r\n");
    DocumentState state = DocumentState::open(file);
    EXPECT_EQ(state.text(), "# Notes\r\n");
    EXPECT_EQ(state.title(), "notes.md");
    state.setText("# Notes\r\nmore\r\n");
    EXPECT_EQ(state.title(), "*notes.md");
    // Typing back to what the file holds is no change.
    state.setText("# Notes\r\n");
    EXPECT_FALSE(state.isModified());
    state.setText("# Notes\r\nmore\r\n");
    state.save();
    EXPECT_FALSE(state.isModified());
    EXPECT_EQ(readFile(file), "# Notes\r\nmore\r\n");
    // Its own save does not count as another program's change.
    EXPECT_EQ(state.checkBeforeSave(), Check::write);

    state.saveAs(folder / "copy.md");
    EXPECT_EQ(state.file(), folder / "copy.md");
    EXPECT_EQ(state.title(), "copy.md");
}

// A change counts even when the size or the content is the same: "other" has the five bytes of
// "first", the renamed file holds "first" again, and the touched one differs in its time alone. A
// removed file needs no question, since saving replaces nothing.
TEST(DocumentState, AnotherProgramsChangeIsNoticedBeforeSaving) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        Check expected;
    };
    const Case cases[] = {
        {"untouched", [](const std::filesystem::path&) {}, Check::write},
        {"rewritten with the same size",
         [](const std::filesystem::path& file) { writeFile(file, "other"); }, Check::askOverwrite},
        {"replaced by a rename",
         [](const std::filesystem::path& file) {
             writeFile(file.string() + ".new", "first");
             std::filesystem::rename(file.string() + ".new", file);
         },
         Check::askOverwrite},
        {"only touched",
         [](const std::filesystem::path& file) {
             std::filesystem::last_write_time(
                 file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
         },
         Check::askOverwrite},
        {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); },
         Check::write},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const auto file = folder / "a.md";
        writeFile(file, "first");
        DocumentState state = DocumentState::open(file);
        state.setText("mine");
        c.change(file);
        EXPECT_EQ(state.checkBeforeSave(), c.expected) << c.name;
    }
}

TEST(DocumentState, AFailedSaveKeepsTheDocumentModifiedAndTheDiskAsItWas) {
    TempFolder folder;
    const auto file = folder / "a.md";
    writeFile(file, "on disk");
    DocumentState state = DocumentState::open(file);
    state.setText("typed");
    // A folder in the file's place fails for every user, root included.
    std::filesystem::remove(file);
    // The failed save must leave the folder standing and the typed text still marked as unsaved,
    // or closing the window could lose it without a question.
    std::filesystem::create_directory(file);
    EXPECT_THROW(state.save(), MarkdownDocument::Error);
    EXPECT_TRUE(state.isModified());
    EXPECT_TRUE(std::filesystem::is_directory(file));
    // A path below a regular file fails too and leaves the document on its old file.
    writeFile(folder / "plain", "x");
    EXPECT_THROW(state.saveAs(folder / "plain" / "b.md"), MarkdownDocument::Error);
    EXPECT_EQ(state.file(), file);
    EXPECT_EQ(readFile(folder / "plain"), "x");
}

// A restored draft takes the file's present content as its saved state, so "draft text" against
// "saved" is modified and "saved" against "saved" is not.
TEST(DocumentState, RestoredDraftsAreModifiedAgainstTheirFile) {
    TempFolder folder;
    const auto file = folder / "a.md";
    writeFile(file, "saved");
    DocumentState titled = DocumentState::restored(file, "draft text");
    EXPECT_TRUE(titled.isModified());
    EXPECT_EQ(titled.text(), "draft text");
    EXPECT_EQ(titled.checkBeforeSave(), Check::write);

    // A draft equal to the file is no change.
    EXPECT_FALSE(DocumentState::restored(file, "saved").isModified());

    // The file has gone: the draft keeps the path and counts as unsaved.
    DocumentState gone = DocumentState::restored(folder / "gone.md", "text");
    EXPECT_TRUE(gone.isModified());
    EXPECT_EQ(gone.file(), folder / "gone.md");
    // ... and a file that appears there meanwhile is not overwritten unasked.
    writeFile(folder / "gone.md", "new");
    // Here the state to compare with is a missing file, so one that exists now is a change. This
    // is the reverse of a file removed after opening, where the answer is write.
    EXPECT_EQ(gone.checkBeforeSave(), Check::askOverwrite);

    DocumentState untitled = DocumentState::restored(std::nullopt, "text");
    EXPECT_TRUE(untitled.isModified());
    EXPECT_FALSE(untitled.file());
}

// The byte \xff cannot occur in UTF-8, so bad.md fails on its content, while the other two fail as
// a folder and as a missing file. All three errors must contain the file's name.
TEST(DocumentState, UnreadableFilesDoNotOpen) {
    TempFolder folder;
    writeFile(folder / "bad.md", "\xff");
    std::filesystem::create_directory(folder / "dir.md");
    for (const char* name : {"bad.md", "dir.md", "missing.md"}) {
        try {
            DocumentState::open(folder / name);
            ADD_FAILURE() << name << " opened";
        } catch (const MarkdownDocument::Error& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace tolva
