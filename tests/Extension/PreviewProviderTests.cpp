/*
 * Writes small files into a temporary folder, passes their paths to PreviewProvider, and compares
 * the reply or the error text with exact expected strings. Tests of successful previews mostly cut
 * the page down to what lies inside its main element, so a change to the head or style sheet does
 * not disturb them. Tests of refused files turn the thrown error into its message. The fixture
 * holds the folder, and GoogleTest builds a new fixture for each test, so file names can repeat
 * between tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Extension/PreviewProvider.hpp"
#include "tests/Support/TempFolder.hpp"

using tolva::PreviewProvider;
using tolva::testing::TempFolder;

namespace {

namespace fs = std::filesystem;

class PreviewProviderTest : public ::testing::Test {
  protected:
    fs::path write(const char* name, std::string_view bytes) {
        const fs::path path = dir / name;
        tolva::testing::writeFile(path, bytes);
        return path;
    }

    // Searches for the closing tags from the end, so the same text earlier in the page would not
    // cut the result short. A page without either marker gives a string that differs from the
    // empty result of an empty file.
    static std::string mainOf(const std::string& page) {
        const std::string open = "<body><main>";
        const std::size_t start = page.find(open);
        const std::size_t end = page.rfind("</main></body></html>");
        if (start == std::string::npos || end == std::string::npos) return "<not a page>";
        return page.substr(start + open.size(), end - start - open.size());
    }

    // Catches PreviewProvider::Error only; another exception type escapes and fails the test. A
    // preview that succeeds gives "<no error>", which matches none of the expected messages.
    static std::string errorFor(const fs::path& path) {
        try {
            PreviewProvider().providePreview(path);
        } catch (const PreviewProvider::Error& error) {
            return error.what();
        }
        return "<no error>";
    }

    TempFolder dir;
};

}  // namespace

TEST_F(PreviewProviderTest, RepliesWithTheRenderedPage) {
    const PreviewProvider::Reply reply = PreviewProvider().providePreview(write("a.md", "# Hi"));
    EXPECT_EQ(reply.contentType, "text/html");
    EXPECT_EQ(reply.stringEncoding, "UTF-8");
    EXPECT_EQ(reply.width, 820);
    EXPECT_EQ(reply.height, 900);
    EXPECT_TRUE(reply.data.starts_with("<!doctype html>\n"));
    EXPECT_EQ(mainOf(reply.data), "<h1>Hi</h1>\n");
    // No extra CSS: the built-in style sheet ends the style element.
    EXPECT_NE(reply.data.find("margin:.1em 0 .2em}</style></head>"), std::string::npos);
}

TEST_F(PreviewProviderTest, ImagesResolveAgainstTheFilesFolder) {
    fs::create_directories(dir / "img");
    write("img/a.gif", "GIF89a");
    const std::string shown =
        mainOf(PreviewProvider().providePreview(write("doc.md", "![x](img/a.gif)")).data);
    // The six bytes GIF89a become eight base64 characters, with no padding.
    EXPECT_EQ(shown, "<p><img src=\"data:image/gif;base64,R0lGODlh\" alt=\"x\"></p>\n");
}

TEST_F(PreviewProviderTest, EmptyFileGivesAnEmptyMain) {
    EXPECT_EQ(mainOf(PreviewProvider().providePreview(write("empty.md", "")).data), "");
}

TEST_F(PreviewProviderTest, DecodesUTF8WithReplacementCharacters) {
    struct Case {
        const char* name;
        std::string_view bytes;
        const char* main;
    };
    // E9 and E0 each open a three-byte sequence, but a space follows, so each becomes one U+FFFD
    // and the space survives. E2 82 is an unfinished sequence and gives one U+FFFD for both bytes,
    // not two.
    const Case cases[] = {
        {"latin-1 bytes", "caf\xE9 \xE0 la", "<p>caf\xEF\xBF\xBD \xEF\xBF\xBD la</p>\n"},
        {"cut sequence at the end", "ab\xE2\x82", "<p>ab\xEF\xBF\xBD</p>\n"},
        {"valid text unchanged", "\xE2\x82\xAC 5", "<p>\xE2\x82\xAC 5</p>\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mainOf(PreviewProvider().providePreview(write("t.md", c.bytes)).data), c.main)
            << c.name;
    }
}

TEST_F(PreviewProviderTest, ReadsTheFirstTwoMillionBytesOnly) {
    const std::string longText(3'000'000, 'a');
    const std::string shown =
        mainOf(PreviewProvider().providePreview(write("long.md", longText)).data);
    EXPECT_EQ(shown, "<p>" + std::string(2'000'000, 'a') + "</p>\n");

    // A character cut by the limit ends the text as one U+FFFD.
    std::string cut(1'999'999, 'b');
    // C3 lands on byte 2,000,000 and A9 falls just past the limit.
    cut += "\xC3\xA9 more";
    const std::string ending = mainOf(PreviewProvider().providePreview(write("cut.md", cut)).data);
    EXPECT_TRUE(ending.ends_with("bb\xEF\xBF\xBD</p>\n"));
    // Counted inside main only, because the body tag has a "b" of its own.
    EXPECT_EQ(std::count(ending.begin(), ending.end(), 'b'), 1'999'999);
}

TEST_F(PreviewProviderTest, RefusesWhatIsNotARegularFile) {
    const fs::path missing = dir / "missing.md";
    EXPECT_EQ(errorFor(missing), "cannot open " + missing.string() + ": No such file or directory");
    EXPECT_EQ(errorFor(dir.path()), dir.path().string() + " is a folder, not a file");

    // A FIFO without a writer would block a plain open or read forever.
    const fs::path fifo = dir / "pipe.md";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(errorFor(fifo), fifo.string() + " is not a regular file");
    EXPECT_EQ(errorFor("/dev/zero"), "/dev/zero is not a regular file");
}

TEST_F(PreviewProviderTest, UnreadableFileIsAnError) {
    // Root bypasses permission bits, so the open would succeed.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const fs::path locked = write("locked.md", "x");
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(errorFor(locked), "cannot open " + locked.string() + ": Permission denied");
}
