#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

namespace tolva {

// Reading a file that must be a regular one. The file is opened without blocking and checked
// before anything is read, so that a FIFO or a device named like a document can neither hang
// the reader nor feed it endless data.
struct RegularFile {
    // Why a read failed; `code()` holds the system's error where there was one.
    class Error : public std::system_error {
      public:
        enum class Reason {
            cannotOpen,  // the open failed (missing, no permission ...)
            cannotRead,  // the status or a read failed
            folder,      // a folder stands at the path
            notRegular,  // a FIFO, device or socket stands at the path
        };
        Error(Reason reason, std::error_code code) : std::system_error(code), reason_(reason) {}
        Reason reason() const { return reason_; }

      private:
        Reason reason_;
    };

    // The file's bytes from its start, at most `limit` of them; the rest is left unread.
    // Throws Error.
    static std::string read(const std::filesystem::path& file,
                            std::size_t limit = std::numeric_limits<std::size_t>::max());
};

}  // namespace tolva
