#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Platform/AtomicFile.hpp"
#include "tests/Support/TempFolder.hpp"

using tolva::AtomicFile;
using tolva::testing::readFile;
using tolva::testing::TempFolder;
using tolva::testing::writeFile;

namespace {

mode_t modeOf(const std::filesystem::path& file) {
    struct stat info {};
    ::lstat(file.c_str(), &info);
    return info.st_mode & 07777;
}

}  // namespace

TEST(AtomicFile, ReplacedFileKeepsItsPermissions) {
    for (mode_t mode : {0600, 0640, 0755, 0664}) {
        TempFolder folder;
        const auto file = folder / "doc.md";
        writeFile(file, "old");
        ::chmod(file.c_str(), mode);
        AtomicFile::write(file, "new");
        EXPECT_EQ(readFile(file), "new");
        EXPECT_EQ(modeOf(file), mode) << std::oct << mode;
    }
    // A new file gets the usual permissions less the umask.
    TempFolder folder;
    const mode_t old = ::umask(022);
    AtomicFile::write(folder / "fresh.md", "x");
    ::umask(old);
    EXPECT_EQ(modeOf(folder / "fresh.md"), 0644u);
}

TEST(AtomicFile, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "real");
    writeFile(folder / "real" / "doc.md", "old");
    std::filesystem::create_symlink("real/doc.md", folder / "link.md");
    AtomicFile::write(folder / "link.md", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.md"));
    EXPECT_EQ(readFile(folder / "real" / "doc.md"), "new");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"link.md", "real"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "real"), {}), 1);
}

TEST(AtomicFile, LongNameStillGetsATemporaryFile) {
    TempFolder folder;
    const std::string name(250, 'n');
    AtomicFile::write(folder / name, "x");
    AtomicFile::write(folder / name, "y");
    EXPECT_EQ(readFile(folder / name), "y");
    EXPECT_EQ(folder.names(), std::vector<std::string>{name});
}
