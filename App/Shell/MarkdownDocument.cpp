#include "App/Shell/MarkdownDocument.hpp"

#include "Platform/AtomicFile.hpp"
#include "Platform/RegularFile.hpp"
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
    std::string bytes;
    try {
        bytes = RegularFile::read(file);
    } catch (const RegularFile::Error& error) {
        using Reason = RegularFile::Error::Reason;
        if (error.reason() == Reason::folder || error.reason() == Reason::notRegular) {
            notText(file, "it is not a text file");
        }
        readFailed(file, error.code().value());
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
