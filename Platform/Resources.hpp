#pragma once

#include <filesystem>
#include <string_view>

namespace tolva {

// Finds the programs' resource files: $TOLVA_MD_RESOURCES when set (tests), else
// share/tolva-md beside the executable's folder (<prefix>/bin/x -> <prefix>/share/tolva-md).
struct Resources {
    static std::filesystem::path directory();
    // The path of a resource, relative to the resource folder; the file may not exist.
    static std::filesystem::path path(std::string_view relative);
};

}  // namespace tolva
