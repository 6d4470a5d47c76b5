#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tolva {

// Answers a request for a preview of one Markdown file with the rendered page. Keeps nothing
// between requests; any number of requests may run at once.
class PreviewProvider {
  public:
    // At most this many bytes of a file are read; the rest is left unread.
    static constexpr std::size_t maxBytes = 2'000'000;

    // The answer to a request: an HTML page for a view of 820 x 900.
    struct Reply {
        std::string contentType = "text/html";
        std::string stringEncoding = "UTF-8";
        int width = 820;
        int height = 900;
        std::string data;  // the page, UTF-8
    };

    // A file that cannot be previewed; what() is a one-line message naming the file.
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Reads the first `maxBytes` bytes of a regular file, decodes them as UTF-8 (each invalid
    // or cut sequence becomes U+FFFD) and renders them with the file's folder as the base for
    // images and no extra CSS. Throws Error for a missing, unreadable or non-regular file (a
    // folder, FIFO or device is refused without being read).
    Reply providePreview(const std::filesystem::path& file) const;
};

}  // namespace tolva
