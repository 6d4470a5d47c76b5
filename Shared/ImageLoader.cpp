#include "Shared/ImageLoader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <map>
#include <set>
#include <thread>

#include "Platform/Unicode.hpp"
#include "Shared/Base64.hpp"
#include "Shared/ImageFetchPolicy.hpp"
#include "Shared/ImageSniffer.hpp"
#include "Shared/RedirectGuard.hpp"
#include "Shared/RemoteImages.hpp"

namespace tolva {
namespace {

namespace fs = std::filesystem;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && asciiLowercased(text.substr(0, prefix.size())) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// ---- Data URIs -------------------------------------------------------------------------------

// "data:" + the type sniffed from the bytes + ";base64," + the bytes in standard Base64.
std::optional<std::string> dataURI(std::string_view bytes) {
    const std::optional<std::string_view> type = ImageSniffer::mimeType(bytes);
    if (!type) return std::nullopt;
    std::string uri;
    uri.reserve(5 + type->size() + 8 + (bytes.size() + 2) / 3 * 4);
    uri += "data:";
    uri += *type;
    uri += ";base64,";
    Base64::appendEncoded(uri, bytes);
    return uri;
}

// An inline image is re-encoded from its decoded bytes; its declared type is never trusted.
std::optional<std::string> inlineImage(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    if (!endsWith(asciiLowercased(text.substr(0, comma)), ";base64")) return std::nullopt;
    const std::string_view payload = text.substr(comma + 1);
    if (payload.size() > ImageLoader::maxInlinePayloadBytes) return std::nullopt;
    const std::optional<std::string> bytes = Base64::decode(payload);
    if (!bytes) return std::nullopt;
    return dataURI(*bytes);
}

// ---- Local files -----------------------------------------------------------------------------

struct FileDescriptor {
    int fd;
    explicit FileDescriptor(int value) : fd(value) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) close(fd);
    }
};

// Reads at most `limit` bytes; none when the file holds more or a read fails.
std::optional<std::string> readAll(int fd, std::size_t expected, std::size_t limit) {
    std::string bytes;
    bytes.resize(std::min(expected, limit) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > limit) return std::nullopt;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += std::size_t(got);
    }
    if (filled > limit) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

// The file is judged by the item that symbolic links lead to: its extension must be an image
// extension, and it must be a regular file of 1 to 8,000,000 bytes. It is opened once and
// checked on the open descriptor, so it cannot be swapped between the check and the read; the
// open does not block (a FIFO is refused by its type, not waited on).
std::optional<std::string> loadLocal(const fs::path& path) {
    if (path.native().find('\0') != std::string::npos) return std::nullopt;
    std::error_code error;
    const fs::path resolved = fs::canonical(path.lexically_normal(), error);
    if (error) return std::nullopt;
    const std::string extension = resolved.extension().string();
    if (extension.size() < 2) return std::nullopt;
    const auto& accepted = ImageLoader::localExtensions();
    if (accepted.find(asciiLowercased(std::string_view(extension).substr(1))) == accepted.end())
        return std::nullopt;

    FileDescriptor file(
        open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (file.fd < 0) return std::nullopt;
    struct stat status {};
    if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_size < 1 || std::uintmax_t(status.st_size) > ImageLoader::maxFileBytes)
        return std::nullopt;
    const std::optional<std::string> bytes =
        readAll(file.fd, std::size_t(status.st_size), ImageLoader::maxFileBytes);
    if (!bytes || bytes->empty()) return std::nullopt;
    return dataURI(*bytes);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of a path; none when a "%" is not followed by two hexadecimal digits or
// the decoded bytes are not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(char(high * 16 + low));
        i += 2;
    }
    if (!unicode::isValidUTF8(out)) return std::nullopt;
    return out;
}

// ---- Sources ---------------------------------------------------------------------------------

// What one source asks for, decided without touching the network or the disk.
struct Job {
    enum class Kind { None, Inline, Local, Remote } kind = Kind::None;
    std::string text;  // the trimmed source (Inline, Remote)
    fs::path path;     // Local
};

// The scheme of a URL (RFC 3986: a letter, then letters, digits, "+", "-" or "."), or none.
std::optional<std::string> schemeOf(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':') return asciiLowercased(text.substr(0, i));
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return std::nullopt;
}

std::optional<fs::path> fileURLPath(std::string_view text) {
    curl::URL url = RedirectGuard::parse(text);
    if (!url) return std::nullopt;
    char* raw = nullptr;
    if (curl_url_get(url.get(), CURLUPART_PATH, &raw, CURLU_URLDECODE) != CURLUE_OK || !raw)
        return std::nullopt;
    curl::String path(raw);
    return fs::path(path.get());
}

Job plan(std::string_view source, const fs::path& baseDir) {
    const std::u16string wide = unicode::fromUTF8(source);
    const std::u16string_view trimmed16 = unicode::trimWhitespace(wide);
    if (trimmed16.empty()) return {};
    unicode::Characters characters(trimmed16);
    std::size_t count = 0;
    for (std::size_t at = 0; at < trimmed16.size(); at = characters.next(at))
        if (++count > ImageLoader::maxSourceCharacters) return {};
    const std::string trimmed = unicode::toUTF8(trimmed16);

    if (startsWithIgnoringCase(trimmed, "data:")) return {Job::Kind::Inline, trimmed, {}};
    if (const std::optional<std::string> scheme = schemeOf(trimmed)) {
        if (*scheme == "http" || *scheme == "https") return {Job::Kind::Remote, trimmed, {}};
        if (*scheme == "file") {
            std::optional<fs::path> path = fileURLPath(trimmed);
            if (!path) return {};
            return {Job::Kind::Local, {}, std::move(*path)};
        }
        return {};
    }
    const std::string path = percentDecoded(trimmed).value_or(trimmed);
    if (!path.empty() && path.front() == '/') return {Job::Kind::Local, {}, fs::path(path)};
    return {Job::Kind::Local, {}, baseDir / path};
}

void runOffline(const std::vector<Job>& jobs, std::vector<std::optional<std::string>>& uris,
                const std::stop_token& stop) {
    for (std::size_t i = 0; i < jobs.size() && !stop.stop_requested(); ++i) {
        if (jobs[i].kind == Job::Kind::Inline) uris[i] = inlineImage(jobs[i].text);
        if (jobs[i].kind == Job::Kind::Local) uris[i] = loadLocal(jobs[i].path);
    }
}

// ---- Host rules ------------------------------------------------------------------------------

// The numbers of a dotted IPv4 literal: pieces between dots, empty ones dropped, those that do
// not parse as decimal integers skipped.
std::vector<long> dottedNumbers(std::string_view host) {
    std::vector<long> numbers;
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t end = host.find('.', start);
        if (end == std::string_view::npos) end = host.size();
        const std::string_view piece = host.substr(start, end - start);
        long value = 0;
        const auto [last, error] =
            std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (!piece.empty() && error == std::errc() && last == piece.data() + piece.size() &&
            piece.front() != '-')
            numbers.push_back(value);
        start = end + 1;
    }
    return numbers;
}

bool isPublicIPv4(std::string_view host) {
    const std::vector<long> n = dottedNumbers(host);
    if (n.size() != 4) return false;
    for (long part : n)
        if (part < 0 || part > 255) return false;
    const long a = n[0], b = n[1];
    if (a == 0 || a == 10 || a == 127 || a >= 224) return false;
    if (a == 100 && b >= 64 && b <= 127) return false;
    if (a == 169 && b == 254) return false;
    if (a == 172 && b >= 16 && b <= 31) return false;
    if (a == 192 && b == 168) return false;
    return true;
}

bool madeOfNumbersAndDots(std::u16string_view host) {
    for (std::size_t i = 0; i < host.size();) {
        const char32_t c = unicode::codePointAt(host, i);
        if (c != U'.' && !unicode::isNumber(c)) return false;
        i += c > 0xFFFF ? 2 : 1;
    }
    return true;
}

}  // namespace

const std::set<std::string, std::less<>>& ImageLoader::localExtensions() {
    static const std::set<std::string, std::less<>> extensions{"png",  "jpg", "jpeg", "gif",
                                                               "webp", "svg", "bmp"};
    return extensions;
}

bool ImageLoader::isPublicHost(std::optional<std::string_view> host) {
    if (!host || host->empty()) return false;
    std::u16string lowered = unicode::lowercased(unicode::fromUTF8(*host));
    while (!lowered.empty() && lowered.back() == u'.') lowered.pop_back();
    if (lowered.empty()) return false;
    const std::string name = unicode::toUTF8(lowered);

    if (name == "localhost") return false;
    for (std::string_view suffix : {".local", ".localhost", ".internal", ".lan", ".home.arpa"})
        if (endsWith(name, suffix)) return false;

    if (name.find(':') != std::string::npos) {
        if (name == "::1") return false;
        for (std::string_view prefix : {"::", "fc", "fd", "fe80"})
            if (name.starts_with(prefix)) return false;
        return true;
    }
    if (name.find('.') != std::string::npos) {
        if (madeOfNumbersAndDots(lowered)) return isPublicIPv4(name);
        return true;
    }
    return false;
}

ImageMap ImageLoader::load(const std::vector<std::string>& sources, const fs::path& baseDir,
                           std::stop_token stop) {
    return load(sources, baseDir, std::move(stop), ImageFetchPolicy{});
}

ImageMap ImageLoader::load(const std::vector<std::string>& sources, const fs::path& baseDir,
                           std::stop_token stop, const ImageFetchPolicy& policy) {
    // Distinct sources in ascending order: canonically equivalent texts are one source, ordered
    // by the code points of their composed form (UTF-8 byte order is code point order). Every
    // spelling of a source gets its image; the first spelling is the one resolved. Repeated
    // texts are skipped through a set, so a page of many spellings of one source stays cheap.
    std::map<std::string, std::vector<std::string_view>> spellings;
    std::set<std::string_view> seen;
    for (const std::string& source : sources) {
        if (!seen.insert(source).second) continue;
        spellings[unicode::toUTF8(unicode::nfc(unicode::fromUTF8(source)))].push_back(source);
    }
    std::vector<const std::vector<std::string_view>*> chosen;
    for (const auto& [key, texts] : spellings) {
        if (chosen.size() == maxSources) break;
        chosen.push_back(&texts);
    }

    std::vector<Job> jobs;
    jobs.reserve(chosen.size());
    for (const auto* texts : chosen) jobs.push_back(plan(texts->front(), baseDir));

    std::vector<std::optional<std::string>> uris(jobs.size());
    std::vector<std::string> addresses;
    std::vector<std::size_t> remoteJobs;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].kind != Job::Kind::Remote) continue;
        addresses.push_back(jobs[i].text);
        remoteJobs.push_back(i);
    }

    // Files and inline images are read on a second thread while this one drives the downloads.
    if (addresses.empty()) {
        runOffline(jobs, uris, stop);
    } else {
        std::jthread offline([&] { runOffline(jobs, uris, stop); });
        std::vector<std::optional<std::string>> bodies =
            RemoteImages::fetch(addresses, stop, policy);
        for (std::size_t k = 0; k < bodies.size(); ++k)
            if (bodies[k]) uris[remoteJobs[k]] = dataURI(*bodies[k]);
    }

    // Keep images in source order while the page total stays within its limit; the first one
    // that passes it ends the walk, so the outcome does not depend on which load finished first.
    ImageMap images;
    std::size_t total = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!uris[i]) continue;
        total += uris[i]->size();
        if (total > maxPageBytes) break;
        for (std::string_view text : *chosen[i]) images.emplace(std::string(text), *uris[i]);
    }
    return images;
}

}  // namespace tolva
