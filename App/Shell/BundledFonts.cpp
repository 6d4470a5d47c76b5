/*
 * Hands the bundled font files that exist on disk to fontconfig's current configuration and counts
 * those it accepted; the overload without arguments supplies the resource folder.
 */
#include "App/Shell/BundledFonts.hpp"

#include <fontconfig/fontconfig.h>

#include <string>
#include <system_error>

#include "Platform/Resources.hpp"

namespace tolva {

int BundledFonts::registerForProcess(const std::filesystem::path& folder) {
    int registered = 0;
    for (std::string_view name : names) {
        const std::filesystem::path file = folder / (std::string(name) + ".ttf");
        std::error_code error;
        // With an error_code, a path that cannot be examined counts as missing instead of
        // throwing.
        if (!std::filesystem::is_regular_file(file, error)) continue;
        if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()))) {
            ++registered;
        }
    }
    return registered;
}

int BundledFonts::registerForProcess() { return registerForProcess(Resources::path("fonts")); }

}  // namespace tolva
