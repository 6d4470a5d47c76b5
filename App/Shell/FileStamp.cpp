/*
 * Condenses one stat call into a comparable value; any failure of the call, not just a missing
 * file, gives none.
 */
#include "App/Shell/FileStamp.hpp"

#include <sys/stat.h>

namespace tolva {

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    FileStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = static_cast<std::int64_t>(info.st_size);
    // Seconds are widened before scaling: 2 s and 5 ns give 2'000'000'005.
    stamp.modifiedNanoseconds =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace tolva
