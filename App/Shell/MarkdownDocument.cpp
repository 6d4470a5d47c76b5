#include "App/Shell/MarkdownDocument.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/AtomicFile.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

std::string quoted(const std::filesystem::path& file) {
    return "\u201C" + file.filename().string() + "\u201D";
}

[[noreturn]] void notText(const std::filesystem::path& file, std::string_view why) {
    throw MarkdownDocument::Error(
        MarkdownDocument::Error::Code::readInapplicableStringEncoding,
        "The file " + quoted(file) + " couldn\u2019t be opened because " + std::string(why) + ".");
}

[[noreturn]] void readFailed(const std::filesystem::path& file, int error) {
    const std::error_code code(error, std::generic_category());
    throw MarkdownDocument::Error(
        MarkdownDocument::Error::Code::readFailed,
        "The file " + quoted(file) + " couldn\u2019t be opened: " + code.message() + ".", code);
}

}  // namespace

MarkdownDocument MarkdownDocument::read(const std::filesystem::path& file) {
    // Non-blocking, so that a named pipe cannot hang the open; only regular files are read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) readFailed(file, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) readFailed(file, errno);
    if (!S_ISREG(info.st_mode)) notText(file, "it is not a text file");

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            readFailed(file, errno);
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return fromData(std::move(bytes), file);
}

MarkdownDocument MarkdownDocument::fromData(std::string bytes, const std::filesystem::path& file) {
    if (!unicode::isValidUTF8(bytes)) notText(file, "its contents are not UTF-8 text");
    return MarkdownDocument{std::move(bytes)};
}

void MarkdownDocument::save(const std::filesystem::path& file) const {
    try {
        AtomicFile::write(file, data());
    } catch (const std::system_error& error) {
        throw Error(
            Error::Code::writeFailed,
            "The file " + quoted(file) + " couldn\u2019t be saved: " + error.code().message() + ".",
            error.code());
    }
}

}  // namespace tolva
