#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace tolva {

// The application's own font files, registered with fontconfig for this process only, so
// that the editors find the faces by name. Registration must come before the first font is
// made (the toolkit's font map reads the configuration once).
struct BundledFonts {
    static constexpr std::array<std::string_view, 2> names{"Geist-Variable", "GeistMono-Variable"};

    // Registers "<name>.ttf" of `folder` for each name, in order; a missing file or a failed
    // registration is skipped in silence. Returns how many were registered.
    static int registerForProcess(const std::filesystem::path& folder);
    // The same for the resource folder's "fonts".
    static int registerForProcess();
};

}  // namespace tolva
