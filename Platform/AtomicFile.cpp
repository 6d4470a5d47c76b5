#include "Platform/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace tolva {

namespace {

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// The file that a save replaces: a symbolic link is followed, so the link itself survives.
std::filesystem::path targetOf(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
        std::filesystem::path resolved = std::filesystem::canonical(file, error);
        if (!error) return resolved;
    }
    return file;
}

// A file descriptor closed on scope exit unless released.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int result = fd;
        fd = -1;
        return result;
    }
};

// Opens a new, hidden file beside the target, named after it with a random ending.
std::string createTemporary(const std::filesystem::path& target, mode_t mode, Descriptor& out) {
    std::string base = target.filename().string();
    if (base.size() > 200) base.resize(200);  // leave room in the folder's name length limit
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + base + ".";
        for (int i = 0; i < 8; ++i) name += letters[pick(device)];
        std::string path = (folder / name).string();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            out.fd = fd;
            return path;
        }
        if (errno != EEXIST) fail(errno, "cannot create a temporary file in " + folder.string());
    }
    fail(EEXIST, "cannot create a temporary file in " + folder.string());
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void AtomicFile::write(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path target = targetOf(file);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) fail(EISDIR, target.string());
    // Replacing goes through the folder, which could swap out a file we may not write to;
    // a write-protected file stays protected.
    if (exists && ::access(target.c_str(), W_OK) != 0) fail(errno, target.string());
    // A new file gets the usual permissions less the umask; a replaced one keeps its own.
    const mode_t mode = exists ? (existing.st_mode & 07777) : 0666;

    Descriptor descriptor;
    const std::string temporary = createTemporary(target, mode, descriptor);
    try {
        if (exists && ::fchmod(descriptor.fd, mode) != 0) fail(errno, "cannot set permissions");
        writeAll(descriptor.fd, bytes);
        if (::fsync(descriptor.fd) != 0) fail(errno, "cannot flush to disk");
        if (::close(descriptor.release()) != 0) fail(errno, "cannot write");
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            fail(errno, "cannot replace " + target.string());
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }

    // Make the rename itself durable; the new contents are already in place, so a failure
    // here changes nothing for the caller.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    Descriptor directory{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (directory.fd >= 0) ::fsync(directory.fd);
}

}  // namespace tolva
