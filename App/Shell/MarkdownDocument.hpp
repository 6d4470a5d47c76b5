#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace tolva {

// A document: the whole file as UTF-8 text, exactly as it was read (line ends, a leading
// byte-order mark and front matter all kept). Files are read as UTF-8 only and written as
// UTF-8 bytes of the text, without adding a byte-order mark or changing line ends.
struct MarkdownDocument {
    // A failed read or save; what() is a one-line message for the user that names the file.
    class Error : public std::runtime_error {
      public:
        enum class Code {
            // The file is not a regular file, or its bytes are not UTF-8 text.
            readInapplicableStringEncoding,
            // The file could not be read (missing, no permission, I/O error).
            readFailed,
            // The save failed; the file on disk is as it was before.
            writeFailed,
        };
        Error(Code code, const std::string& message, std::error_code system = {})
            : std::runtime_error(message), code_(code), system_(system) {}
        Code code() const { return code_; }
        // The operating system's error, where there was one.
        std::error_code system() const { return system_; }

      private:
        Code code_;
        std::error_code system_;
    };

    // Content types the document opens, in order of preference, and the one it saves as.
    static constexpr std::string_view readableTypes[] = {"text/markdown", "text/plain"};
    static constexpr std::string_view writableTypes[] = {"text/markdown"};

    std::string text;

    // Reads a file; throws Error.
    static MarkdownDocument read(const std::filesystem::path& file);
    // Builds a document from file contents; throws Error (readInapplicableStringEncoding)
    // naming `file` when the bytes are not UTF-8.
    static MarkdownDocument fromData(std::string bytes, const std::filesystem::path& file);
    // The bytes a save writes.
    const std::string& data() const { return text; }
    // Saves atomically (see AtomicFile): on failure throws Error and the file is untouched.
    void save(const std::filesystem::path& file) const;
};

}  // namespace tolva
