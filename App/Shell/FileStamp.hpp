#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tolva {

// What a file on disk looked like at one moment: which file the path named, its size and its
// modification time. Two stamps of the same path differ when another program wrote, replaced or
// touched the file in between.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;

    // The stamp of the file a path names now (symbolic links followed), none when there is
    // no such file.
    static std::optional<FileStamp> of(const std::filesystem::path& file);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

}  // namespace tolva
