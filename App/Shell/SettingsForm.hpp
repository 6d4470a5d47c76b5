#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/FontSettings.hpp"
#include "App/Shell/DefaultApp.hpp"
#include "App/Shell/UpdateChecker.hpp"

namespace tolva {

class Settings;

// What the settings window shows, worked out from the stored settings and the state of its
// release check and default-application row, without any widget: every text, choice and size
// of the form. The window reads these afresh whenever something they depend on changes.
struct SettingsForm {
    // One entry of a drop-down: the text shown and the value stored when it is chosen.
    template <class Stored>
    struct Option {
        std::string label;
        Stored stored;
        friend bool operator==(const Option&, const Option&) = default;
    };

    // The entries of the pickers, in order.
    static const std::vector<Option<std::string>>& textFonts();
    static const std::vector<Option<std::string>>& codeFonts();
    static const std::vector<Option<std::string>>& papers();
    // "Never", then "N min" for every lock period above 0.
    static std::vector<Option<int>> lockPeriods();
    // The position of the entry that stores `stored`, none when no entry does (the picker then
    // shows no chosen entry until the user picks one).
    template <class Stored, class Value>
    static std::optional<std::size_t> chosen(const std::vector<Option<Stored>>& options,
                                             const Value& stored) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].stored == stored) return i;
        }
        return std::nullopt;
    }

    // The stored text size as the editors use it: 13...22 points; a size that is not a number
    // reads as the default.
    static double clampedSize(double stored);
    // The faces of the stored names (unknown: geist, geistMono) at the clamped size.
    static FontSettings fonts(std::string_view text, std::string_view code, double size);
    static FontSettings fonts(const Settings& settings);
    // The size label, "N pt": the stored size without its fraction; a size that has no whole
    // number (not finite, or beyond a 64-bit integer) shows as the clamped size.
    static std::string sizeLabel(double stored);
    // The size of the sample's first line: the stored size as it is, unless Pango could not
    // draw it (not finite, not positive, or beyond `largestSampleSize`): then the clamped size.
    static constexpr double largestSampleSize = 1000;
    static double sampleTextSize(double stored);
    // The size of the sample's code line: two points under the clamped size, at least 12.
    static double sampleCodeSize(double stored);

    // A theme's name as shown: its case name with the first letter in upper case ("Latte").
    static std::string themeName(AppTheme theme);
    // One theme card of a group; exactly one card of the two groups is selected.
    struct Swatch {
        AppTheme theme;
        bool selected = false;
        std::string name;  // the card's caption and tooltip
    };
    // The cards of `group` (AppTheme::light() or AppTheme::dark()) for the stored theme.
    static std::vector<Swatch> swatches(const std::vector<AppTheme>& group, AppTheme chosen);

    // "Version 1.2 (34)".
    static std::string versionText(std::string_view version, std::string_view build);

    // The release check's row: a status line and what goes with it.
    struct Status {
        enum class Kind { idle, checking, upToDate, available, failed } kind = Kind::idle;
        std::string text;
        std::string icon;  // a symbolic icon name, empty for none
        bool spinner = false;
        // The links the "Download" and "Release Notes" buttons open (only when available):
        // the disk image, or the release page when there is none; and the release page.
        std::optional<std::string> download;
        std::optional<std::string> notes;
    };
    static Status status(const UpdateChecker::State& state);
    // "Check for Updates" is enabled unless a check is running.
    static bool canCheck(const UpdateChecker::State& state);

    // Whether `current` is this application.
    static bool isDefaultApp(const std::optional<DefaultApp::Application>& current);
    // "Tolva md opens your Markdown files." or "Markdown files open with NAME." ("no app"
    // when no application opens them).
    static std::string defaultAppText(const std::optional<DefaultApp::Application>& current);

    // The command-line tool's place under an installation prefix: <prefix>/libexec/tolva-md/tolva.
    static std::filesystem::path toolPath(const std::filesystem::path& prefix);
    // The prefix of the running program: the folder above the one that holds it.
    static std::filesystem::path prefixOf(const std::filesystem::path& executable);
    // The command that links the tool into /usr/local/bin, with the tool's path single-quoted
    // for a POSIX shell (an embedded quote becomes '\'').
    static std::string installCommand(const std::filesystem::path& prefix);

    // A localized text with back-quoted spans as Pango markup: everything escaped, each
    // `span` in a monospaced face. An unmatched back quote stays as written.
    static std::string inlineCodeMarkup(std::string_view text);
};

}  // namespace tolva
