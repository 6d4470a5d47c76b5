#include "Extension/PreviewProvider.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "Platform/Unicode.hpp"
#include "Shared/HTMLPage.hpp"

namespace tolva {

namespace {

// An open file descriptor, closed on every way out; an error on closing is ignored.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string reason(int error) { return std::generic_category().message(error); }

// The file is opened without blocking and checked before anything is read, so that a FIFO or
// a device named like a Markdown file can neither hang the reader nor feed it endless data.
FileDescriptor openRegularFile(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == EISDIR)
            throw PreviewProvider::Error(file.string() + " is a folder, not a file");
        throw PreviewProvider::Error("cannot open " + file.string() + ": " + reason(error));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        throw PreviewProvider::Error("cannot read " + file.string() + ": " + reason(errno));
    }
    if (S_ISDIR(status.st_mode))
        throw PreviewProvider::Error(file.string() + " is a folder, not a file");
    if (!S_ISREG(status.st_mode))
        throw PreviewProvider::Error(file.string() + " is not a regular file");
    return fd;
}

std::string readPrefix(const FileDescriptor& fd, const std::filesystem::path& file,
                       std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t count = ::read(fd.get(), bytes.data() + filled, limit - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw PreviewProvider::Error("cannot read " + file.string() + ": " + reason(errno));
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

PreviewProvider::Reply PreviewProvider::providePreview(const std::filesystem::path& file) const {
    const FileDescriptor fd = openRegularFile(file);
    std::string text = readPrefix(fd, file, maxBytes);
    if (!unicode::isValidUTF8(text)) text = unicode::toUTF8(unicode::fromUTF8(text));

    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) absolute = file;

    Reply reply;
    reply.data = HTMLPage::render(text, absolute.parent_path(), "");
    return reply;
}

}  // namespace tolva
