/*
 * Maps stored strings and numbers to typed values, with a fallback for what it does not recognise,
 * and assembles the CSS and file names that depend on them. The preview's CSS is built on the
 * export's, so a change to exportCSS reaches both.
 */
#include "App/Shell/EditorValues.hpp"

#include <cmath>

#include "App/Editing/AppTheme.hpp"
#include "App/Shell/Settings.hpp"
#include "Platform/Localization.hpp"

namespace tolva {

FontSettings EditorValues::fonts(std::string_view text, std::string_view code, double size) {
    FontSettings fonts;
    fonts.text = TextFont::fromRawValue(text).value_or(TextFont::geist);
    fonts.code = CodeFont::fromRawValue(code).value_or(CodeFont::geistMono);
    // The store only hands out finite sizes; anything else reads as the default.
    fonts.size = std::isfinite(size) ? Settings::Declared::fontSize.clamp(size)
                                     : Settings::Declared::fontSize.fallback;
    return fonts;
}

FontSettings EditorValues::fonts(const Settings& settings) {
    return fonts(settings.fontText(), settings.fontCode(), settings.fontSize());
}

PaperSize EditorValues::paper(std::string_view stored) {
    // The comparison is case-sensitive: "Letter" gives A4.
    return stored == "letter" ? PaperSize::letter : PaperSize::a4;
}

Palette EditorValues::palette(const Settings& settings) {
    return AppTheme::resolve(settings).palette();
}

std::filesystem::path EditorValues::baseDir(const std::optional<std::filesystem::path>& file,
                                            const std::filesystem::path& home) {
    if (!file) return home;
    // Empty for a bare file name such as "notes.md".
    return file->parent_path();
}

std::string EditorValues::previewCSS(const Palette& palette, const FontSettings& fonts) {
    // Appended last, so that it wins over an equally specific earlier padding rule for main.
    return exportCSS(palette, fonts) + "main{padding:40px 36px 96px}";
}

std::string EditorValues::exportCSS(const Palette& palette, const FontSettings& fonts) {
    return palette.css() + fonts.css(true);
}

std::string EditorValues::proposedExportName(const std::optional<std::filesystem::path>& file,
                                             ExportKind kind) {
    // Only the last extension goes: "notes.v2.md" exported as PDF becomes "notes.v2.pdf".
    std::string name = file ? file->stem().string() : std::string();
    // Covers both an untitled document and a path without a file name.
    if (name.empty()) name = _("Untitled");
    return name + (kind == ExportKind::pdf ? ".pdf" : ".html");
}

}  // namespace tolva
