/*
 * Builds resource paths afresh on each call, without checking that anything exists there.
 */
#include "Platform/Resources.hpp"

#include <cstdlib>
#include <system_error>

namespace tolva {

std::filesystem::path Resources::directory() {
    if (const char* override = std::getenv("TOLVA_MD_RESOURCES"); override && *override) {
        return override;
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return executable.parent_path().parent_path() / "share" / "tolva-md";
}

// An absolute argument replaces the folder, as operator/ does; with an empty folder the result is
// relative to the working directory.
std::filesystem::path Resources::path(std::string_view relative) {
    return directory() / std::filesystem::path(relative);
}

}  // namespace tolva
