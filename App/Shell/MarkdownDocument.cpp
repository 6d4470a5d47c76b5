/*
 * Moves a document between disk and memory as UTF-8 text and turns lower-level failures into one
 * error type with a message naming the file. read fetches the bytes and hands them to fromData,
 * which checks the encoding before a document exists; save writes them back through AtomicFile.
 */
#include "App/Shell/MarkdownDocument.hpp"

#include "Platform/AtomicFile.hpp"
#include "Platform/Localization.hpp"
#include "Platform/RegularFile.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

// `message` names the file as %1.
[[noreturn]] void notText(const std::filesystem::path& file, const char* message) {
    throw MarkdownDocument::Error(MarkdownDocument::Error::Code::readInapplicableStringEncoding,
                                  compose(message, {file.filename().string()}));
}

// Wraps the error number in the generic category, which supplies the message text, and passes the
// code on for callers that need to tell failures apart.
[[noreturn]] void readFailed(const std::filesystem::path& file, int error) {
    const std::error_code code(error, std::generic_category());
    throw MarkdownDocument::Error(MarkdownDocument::Error::Code::readFailed,
                                  compose(_("The file \u201C%1\u201D couldn\u2019t be opened: %2."),
                                          {file.filename().string(), code.message()}),
                                  code);
}

}  // namespace

MarkdownDocument MarkdownDocument::read(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = RegularFile::read(file);
    } catch (const RegularFile::Error& error) {
        using Reason = RegularFile::Error::Reason;
        // Folders and special files are reported as not being text; other failures keep the
        // system's reason.
        if (error.reason() == Reason::folder || error.reason() == Reason::notRegular) {
            notText(file, _("The file \u201C%1\u201D couldn\u2019t be opened because it is not a "
                            "text file."));
        }
        readFailed(file, error.code().value());
    }
    return fromData(std::move(bytes), file);
}

MarkdownDocument MarkdownDocument::fromData(std::string bytes, const std::filesystem::path& file) {
    // Invalid bytes are refused, not repaired, so a later save cannot write altered text over the
    // file.
    if (!unicode::isValidUTF8(bytes))
        notText(file, _("The file \u201C%1\u201D couldn\u2019t be opened because its contents "
                        "are not UTF-8 text."));
    return MarkdownDocument{std::move(bytes)};
}

void MarkdownDocument::save(const std::filesystem::path& file) const {
    try {
        // Only system errors are translated here; any other exception passes through unchanged.
        AtomicFile::write(file, data());
    } catch (const std::system_error& error) {
        throw Error(Error::Code::writeFailed,
                    compose(_("The file \u201C%1\u201D couldn\u2019t be saved: %2."),
                            {file.filename().string(), error.code().message()}),
                    error.code());
    }
}

}  // namespace tolva
