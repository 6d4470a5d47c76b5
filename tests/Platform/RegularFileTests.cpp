/*
 * Checks that RegularFile::read returns a file's bytes, whole or up to a limit, and refuses
 * anything that is not a regular file with a reason the caller can tell apart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "Platform/RegularFile.hpp"
#include "tests/Support/TempFolder.hpp"

using tolva::RegularFile;
using Reason = RegularFile::Error::Reason;
using tolva::testing::TempFolder;

namespace {

// Gives the reason for a refusal, or nothing if the read went through, so a file wrongly accepted
// fails the comparison.
std::optional<Reason> failure(const std::filesystem::path& file) {
    try {
        RegularFile::read(file, 16);
    } catch (const RegularFile::Error& error) {
        return error.reason();
    }
    return std::nullopt;
}

}  // namespace

TEST(RegularFile, ReadsTheWholeFileOrItsStart) {
    TempFolder folder;
    std::string bytes(200'000, 'a');
    // A NUL at the start would cut the result short if the bytes were handled as a C string, and
    // the different last byte shows that the end was reached.
    bytes[0] = '\0';
    bytes.back() = 'z';
    tolva::testing::writeFile(folder / "big.md", bytes);
    EXPECT_EQ(RegularFile::read(folder / "big.md"), bytes);
    EXPECT_EQ(RegularFile::read(folder / "big.md", 70'000), bytes.substr(0, 70'000));
    EXPECT_EQ(RegularFile::read(folder / "big.md", 0), "");
    tolva::testing::writeFile(folder / "empty.md", "");
    EXPECT_EQ(RegularFile::read(folder / "empty.md"), "");
}

TEST(RegularFile, RefusesWhatIsNotARegularFileWithoutReadingIt) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "dir.md");
    ASSERT_EQ(::mkfifo((folder / "pipe.md").c_str(), 0600), 0);  // no writer: a read would hang
    // The link is followed, so it is refused as the folder it leads to.
    std::filesystem::create_symlink(folder / "dir.md", folder / "link.md");
    struct Case {
        const char* name;
        std::filesystem::path file;
        Reason reason;
    };
    const Case cases[] = {
        {"folder", folder / "dir.md", Reason::folder},
        {"link to a folder", folder / "link.md", Reason::folder},
        {"FIFO", folder / "pipe.md", Reason::notRegular},
        {"device with endless data", "/dev/zero", Reason::notRegular},
        {"missing", folder / "missing.md", Reason::cannotOpen},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.file), c.reason) << c.name;

    try {
        RegularFile::read(folder / "missing.md");
        ADD_FAILURE() << "a missing file was read";
    } catch (const RegularFile::Error& error) {
        // The reason says only that opening failed. The error code keeps the system's cause, here
        // that the file does not exist.
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}
