#pragma once

#include <optional>
#include <string_view>

#include "App/Shell/FileStamp.hpp"

namespace tolva {

// Whether a print run left a PDF of its own at the target: a file that was not there before,
// or differs from the one that was (another file, size or time), that is not empty and begins
// as a PDF does. An old file at the target never passes for a new one.
struct PdfOutput {
    static bool isNew(const std::optional<FileStamp>& before, const std::optional<FileStamp>& after,
                      std::string_view head);
};

}  // namespace tolva
