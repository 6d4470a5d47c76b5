/*
 * Produces the HTML reply for one file in a fixed order: bounded read, repair to valid UTF-8, then
 * rendering against the file's folder. Read failures leave as one exception type with a localized
 * message, and no state outlives a call.
 */
#include "Extension/PreviewProvider.hpp"

#include <system_error>

#include "Platform/Localization.hpp"
#include "Platform/RegularFile.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/HTMLPage.hpp"

namespace tolva {

namespace {

// The first `limit` bytes of a regular file; a folder, FIFO or device is refused unread.
std::string readPrefix(const std::filesystem::path& file, std::size_t limit) {
    try {
        return RegularFile::read(file, limit);
    } catch (const RegularFile::Error& error) {
        switch (error.reason()) {
            case RegularFile::Error::Reason::folder:
                throw PreviewProvider::Error(
                    compose(_("%1 is a folder, not a file"), {file.string()}));
            case RegularFile::Error::Reason::notRegular:
                throw PreviewProvider::Error(
                    compose(_("%1 is not a regular file"), {file.string()}));
            case RegularFile::Error::Reason::cannotOpen:
                throw PreviewProvider::Error(
                    compose(_("cannot open %1: %2"), {file.string(), error.code().message()}));
            // Leaves the switch for the throw below it, which also covers a reason outside the
            // listed cases.
            case RegularFile::Error::Reason::cannotRead:
                break;
        }
        throw PreviewProvider::Error(
            compose(_("cannot read %1: %2"), {file.string(), error.code().message()}));
    }
}

}  // namespace

PreviewProvider::Reply PreviewProvider::providePreview(const std::filesystem::path& file) const {
    std::string text = readPrefix(file, maxBytes);
    // The byte limit can split a character: one of three bytes starting at offset 1,999,999 keeps
    // a single byte. Text that is already valid skips the round trip.
    if (!unicode::isValidUTF8(text)) text = unicode::toUTF8(unicode::fromUTF8(text));

    std::error_code error;
    // A bare name such as "notes.md" has an empty parent path, so it is made absolute to give
    // images a base folder. On failure the path is used as given.
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) absolute = file;

    Reply reply;
    reply.data = HTMLPage::render(text, absolute.parent_path(), "");
    return reply;
}

}  // namespace tolva
