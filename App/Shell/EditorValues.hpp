#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/Palette.hpp"
#include "App/Editing/PaperSize.hpp"

namespace tolva {

class Settings;

// The values a document window derives from the stored settings and its document, computed
// afresh wherever they are used, so that every window follows a change of the settings.
struct EditorValues {
    enum class ExportKind { pdf, html };

    // The text face of `text` (unknown: geist), the code face of `code` (unknown: geistMono)
    // and `size` clamped to 13...22 points.
    static FontSettings fonts(std::string_view text, std::string_view code, double size);
    static FontSettings fonts(const Settings& settings);
    // Letter only for exactly "letter"; A4 for anything else.
    static PaperSize paper(std::string_view stored);
    // The stored theme's palette.
    static Palette palette(const Settings& settings);

    // The folder of the document's file, or `home` while it is untitled.
    static std::filesystem::path baseDir(const std::optional<std::filesystem::path>& file,
                                         const std::filesystem::path& home);

    // The extra CSS of the preview pane: palette, fonts with their size, and the page padding.
    static std::string previewCSS(const Palette& palette, const FontSettings& fonts);
    // The extra CSS of an HTML export: palette and fonts with their size.
    static std::string exportCSS(const Palette& palette, const FontSettings& fonts);

    // The name an export proposes: the file's name without its extension, or "Untitled",
    // followed by ".pdf" or ".html".
    static std::string proposedExportName(const std::optional<std::filesystem::path>& file,
                                          ExportKind kind);
};

}  // namespace tolva
