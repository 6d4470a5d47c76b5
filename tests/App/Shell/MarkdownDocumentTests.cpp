/*
 * Reads and saves Markdown documents through real files in temporary folders. The reading tests
 * check that valid UTF-8 comes back byte for byte and that other input gives the right error code
 * and the exact message. The saving tests check that the new text is in place after a success,
 * that the original survives a failure, and that no extra file is left beside it. Failures are
 * brought about with permissions, a file-size limit and targets that cannot be written.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "App/Shell/MarkdownDocument.hpp"
#include "tests/Support/TempFolder.hpp"

using tolva::MarkdownDocument;
using tolva::testing::readFile;
using tolva::testing::TempFolder;
using tolva::testing::writeFile;
using Code = MarkdownDocument::Error::Code;

namespace {

// Gives nullopt when the read succeeds. The message is written only on failure, so a string reused
// between calls keeps its old text after a success.
std::optional<Code> readError(const std::filesystem::path& file, std::string* message = nullptr) {
    try {
        MarkdownDocument::read(file);
    } catch (const MarkdownDocument::Error& error) {
        if (message) *message = error.what();
        return error.code();
    }
    return std::nullopt;
}

// Runs `save` as an unprivileged user when the tests run as root (for whom folder permissions
// do not apply); returns whether it threw the write error.
bool failsToSaveUnprivileged(const std::function<void()>& save) {
    // A save that goes through returns false, since the callers expect a failure. The message must
    // hold an opening curly quote as well as carry the right code.
    auto attempt = [&] {
        try {
            save();
        } catch (const MarkdownDocument::Error& error) {
            return error.code() == Code::writeFailed &&
                   std::string(error.what()).find("\u201C") != std::string::npos;
        }
        return false;
    };
    if (::geteuid() != 0) return attempt();
    // Rights are dropped in a child because a process that gives up root this way cannot take it
    // back, and the later tests still run in the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first: after setuid the process may no longer change it. Exit
        // code 2 makes a failed drop count as a failed check. _exit leaves without running the
        // exit handlers copied from the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(attempt() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code to trust, so it counts as a failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(MarkdownDocument, ReadsUTF8BytesExactly) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The NUL row gives its length, 3, because a string built from the bare literal would end at
    // the NUL and hold only "a".
    const Case cases[] = {
        {"empty file", ""},
        {"plain ASCII", "# Notes\n\nplain text"},
        {"CR LF line ends kept", "a\r\nb\r\n"},
        {"lone CR kept", "a\rb"},
        {"byte-order mark kept", "\xEF\xBB\xBF# Title"},
        {"NUL is UTF-8", std::string("a\0b", 3)},
        {"four-byte sequence", "\xF0\x9F\x98\x80 and \xC3\xA9"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeFile(folder / "doc.txt", c.bytes);
        EXPECT_EQ(MarkdownDocument::read(folder / "doc.txt").text, c.bytes) << c.name;
    }
}

TEST(MarkdownDocument, NonUTF8AndNonFilesFailWithTheEncodingError) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The rows break UTF-8 in different ways: E2 82 is the first two of the euro sign's three
    // bytes, C0 AF spells a slash in two bytes where one is required, and ED A0 80 would decode to
    // U+D800, a surrogate. The UTF-16 row states its length of 4 to keep its last zero byte.
    const Case cases[] = {
        {"lone 0xFF", "abc\xFF"},       {"cut sequence at the end", "euro \xE2\x82"},
        {"overlong slash", "\xC0\xAF"}, {"surrogate half", "\xED\xA0\x80"},
        {"Latin-1 text", "caf\xE9"},    {"UTF-16 with its mark", std::string("\xFF\xFE#\0", 4)},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeFile(folder / "bad.md", c.bytes);
        std::string message;
        EXPECT_EQ(readError(folder / "bad.md", &message), Code::readInapplicableStringEncoding)
            << c.name;
        EXPECT_EQ(message,
                  "The file \u201Cbad.md\u201D couldn\u2019t be opened because its contents are "
                  "not UTF-8 text.")
            << c.name;
    }

    TempFolder folder;
    std::filesystem::create_directory(folder / "notes.md");
    std::string message;
    // A folder shares the code of badly encoded text, so only the message tells the two apart.
    EXPECT_EQ(readError(folder / "notes.md", &message), Code::readInapplicableStringEncoding);
    EXPECT_EQ(
        message,
        "The file \u201Cnotes.md\u201D couldn\u2019t be opened because it is not a text file.");
    // A named pipe is no text file either, and must not hang the open waiting for a writer.
    ASSERT_EQ(::mkfifo((folder / "pipe.md").c_str(), 0600), 0);
    EXPECT_EQ(readError(folder / "pipe.md"), Code::readInapplicableStringEncoding);
    // A missing file has a code of its own, and its message ends in the system's reason.
    EXPECT_EQ(readError(folder / "missing.md", &message), Code::readFailed);
    EXPECT_EQ(
        message,
        "The file \u201Cmissing.md\u201D couldn\u2019t be opened: No such file or directory.");
}

TEST(MarkdownDocument, SavesTheTextAsItIs) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty document", ""},
        {"CR LF kept", "line one\r\nline two\r\n"},
        {"no mark added", "\xC3\xA9t\xC3\xA9"},
        {"large", std::string(3'000'000, 'x')},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeFile(folder / "doc.md", "old contents");
        MarkdownDocument{c.text}.save(folder / "doc.md");
        EXPECT_EQ(readFile(folder / "doc.md"), c.text) << c.name;
        // Listing the folder catches a helper file that a save might leave next to the document.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"doc.md"}) << c.name;
    }
    // Opened as plain text, saved back, still the same bytes; written as Markdown only.
    TempFolder folder;
    writeFile(folder / "readme.txt", "plain ASCII\n");
    MarkdownDocument::read(folder / "readme.txt").save(folder / "readme.txt");
    EXPECT_EQ(readFile(folder / "readme.txt"), "plain ASCII\n");
    EXPECT_EQ(MarkdownDocument::readableTypes[0], "text/markdown");
    EXPECT_EQ(MarkdownDocument::readableTypes[1], "text/plain");
    EXPECT_EQ(std::size(MarkdownDocument::writableTypes), 1u);
    EXPECT_EQ(MarkdownDocument::writableTypes[0], "text/markdown");
}

TEST(MarkdownDocument, FailedSaveLeavesTheOriginalAndNoTemporaryFile) {
    const std::string original = "# Original\r\nkeep me\r\n";
    // At 200,000 bytes the text is well above the 65,536-byte limit set further down, so that save
    // must break off before its end.
    const MarkdownDocument edited{std::string(200'000, 'e')};

    {  // A folder the user may not write into.
        TempFolder folder;
        std::filesystem::create_directory(folder / "locked");
        const auto file = folder / "locked" / "doc.md";
        // The file is made while its folder is still writable. The modes set next let another user
        // reach the file and write to it, which leaves the folder's 0555 as the only obstacle.
        writeFile(file, original);
        ::chmod(file.c_str(), 0666);
        ::chmod((folder / "locked").c_str(), 0555);
        ::chmod(folder.path().c_str(), 0755);
        EXPECT_TRUE(failsToSaveUnprivileged([&] { edited.save(file); }));
        ::chmod((folder / "locked").c_str(), 0755);
        // The folder has its write permission back by now; without it an ordinary user could not
        // delete the file in it during cleanup.
        EXPECT_EQ(readFile(file), original);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "locked"), {}), 1);
    }
    {  // A write-protected file in a folder open to all: not swapped out through the folder.
        TempFolder folder;
        const auto file = folder / "doc.md";
        // With the folder at 0777 a rename over the file would be allowed, so refusing the save
        // depends on the file's own mode, 0444.
        writeFile(file, original);
        ::chmod(file.c_str(), 0444);
        ::chmod(folder.path().c_str(), 0777);
        EXPECT_TRUE(failsToSaveUnprivileged([&] { edited.save(file); }));
        EXPECT_EQ(readFile(file), original);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"doc.md"});
    }
    {  // A disk that fills up part way: writes past a file-size limit fail as a full disk would.
        TempFolder folder;
        const auto file = folder / "doc.md";
        writeFile(file, original);
        // By default this signal ends the process. When it is ignored, the write past the limit
        // returns the error "File too large" instead, which the message below repeats.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered. The hard one stays, so the process can raise the limit
        // again without special rights.
        rlimit small = old;
        small.rlim_cur = 65536;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The error is copied out and checked later, so that the old limit is back before an
        // assertion can leave the test.
        std::optional<MarkdownDocument::Error> failure;
        try {
            edited.save(file);
        } catch (const MarkdownDocument::Error& error) {
            failure = error;
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), Code::writeFailed);
        EXPECT_EQ(std::string(failure->what()),
                  "The file \u201Cdoc.md\u201D couldn\u2019t be saved: File too large.");
        EXPECT_EQ(readFile(file), original);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"doc.md"});
    }
    {  // A folder that does not exist, and a folder in the file's place.
        TempFolder folder;
        std::filesystem::create_directory(folder / "taken.md");
        for (const auto& target : {folder / "gone" / "doc.md", folder / "taken.md"}) {
            EXPECT_THROW(edited.save(target), MarkdownDocument::Error) << target;
        }
        // The missing folder "gone" must not have been created, and the folder in the file's place
        // must still be there, and empty.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"taken.md"});
        EXPECT_TRUE(std::filesystem::is_empty(folder / "taken.md"));
    }
}
