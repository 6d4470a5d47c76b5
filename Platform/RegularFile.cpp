/*
 * Reads a file through one descriptor, so the type check and the reads concern the same file even
 * if the path is replaced meanwhile. Failures leave as Error through fail, and Descriptor closes
 * the file on the way.
 */
#include "Platform/RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tolva {

namespace {

// An open file descriptor, closed on every way out; an error on closing is ignored.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void fail(RegularFile::Error::Reason reason, int error = 0) {
    throw RegularFile::Error(reason, std::error_code(error, std::generic_category()));
}

}  // namespace

std::string RegularFile::read(const std::filesystem::path& file, std::size_t limit) {
    using Reason = Error::Reason;
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; fstat then rejects it.
    const Descriptor descriptor{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (descriptor.fd < 0) {
        const int error = errno;
        fail(error == EISDIR ? Reason::folder : Reason::cannotOpen, error);
    }
    struct stat status {};
    if (::fstat(descriptor.fd, &status) != 0) fail(Reason::cannotRead, errno);
    if (S_ISDIR(status.st_mode)) fail(Reason::folder, EISDIR);
    if (!S_ISREG(status.st_mode)) fail(Reason::notRegular);

    std::string bytes;
    // The size is only a hint for the reservation; the loop reads on to the end of the file or the
    // limit.
    bytes.reserve(std::min(limit, static_cast<std::size_t>(std::max<off_t>(status.st_size, 0))));
    char buffer[65536];
    while (bytes.size() < limit) {
        // With a limit of 100000, full reads ask for 65536 and then 34464 bytes.
        const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t count = ::read(descriptor.fd, buffer, wanted);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(Reason::cannotRead, errno);
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

}  // namespace tolva
