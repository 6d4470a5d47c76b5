/*
 * Judges a print result by two stamps and the leading bytes, without opening the file itself.
 */
#include "App/Shell/PdfOutput.hpp"

namespace tolva {

bool PdfOutput::isNew(const std::optional<FileStamp>& before, const std::optional<FileStamp>& after,
                      std::string_view head) {
    if (!after || after->size <= 0 || after == before) return false;
    return head.starts_with("%PDF-");
}

}  // namespace tolva
