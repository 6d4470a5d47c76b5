#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tolva {

// Replaces a file's contents in one step, so that a reader or a crash sees either the old
// contents or the new ones, never a mix. The bytes go into a new file in the same folder,
// which is flushed to disk and then renamed over the target. An existing target keeps its
// permission bits; a symbolic link keeps pointing where it did and the file it names is the
// one replaced. A file the caller may not write to is not replaced. On any failure the target
// is left as it was, the temporary file is removed and the error is thrown as
// std::system_error.
struct AtomicFile {
    static void write(const std::filesystem::path& file, std::string_view bytes);
};

}  // namespace tolva
