/*
 * Computes what a settings window shows from stored values and from state passed in, changing
 * neither. The font sizes for the editor and the samples rest on clampedSize, so an odd number in
 * the settings file still gives a usable size. The update and default-application parts turn a
 * state into a finished, translated text. The command for installing the command-line tool is
 * built from a prefix, which prefixOf can derive from an executable's path.
 */
#include "App/Shell/SettingsForm.hpp"

#include <algorithm>
#include <cmath>

#include "App/Shell/AppLock.hpp"
#include "App/Shell/EditorValues.hpp"
#include "App/Shell/Settings.hpp"
#include "Platform/Localization.hpp"

namespace tolva {

namespace {

// Joins several lambdas into one callable, so that std::visit picks the handler by the type of the
// state.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

// Face and paper names are shown as they are; they name fonts, not phrases.
const std::vector<SettingsForm::Option<std::string>>& SettingsForm::textFonts() {
    // In each pair the first text is the one shown and the second the one stored; the list begins
    // with the default declared in Settings.
    static const std::vector<Option<std::string>> options{{"Geist", "geist"},
                                                          {"SF Pro", "system"},
                                                          {"New York", "newYork"},
                                                          {"Charter", "charter"},
                                                          {"Avenir Next", "avenir"}};
    return options;
}

const std::vector<SettingsForm::Option<std::string>>& SettingsForm::codeFonts() {
    static const std::vector<Option<std::string>> options{
        {"Geist Mono", "geistMono"}, {"SF Mono", "sfMono"}, {"Menlo", "menlo"}};
    return options;
}

const std::vector<SettingsForm::Option<std::string>>& SettingsForm::papers() {
    static const std::vector<Option<std::string>> options{{"A4", "a4"}, {"Letter", "letter"}};
    return options;
}

// Built afresh on each call because its labels are translated, unlike the fixed lists above.
std::vector<SettingsForm::Option<int>> SettingsForm::lockPeriods() {
    std::vector<Option<int>> options{{_("Never"), 0}};
    for (int minutes : AppLock::choices) {
        // Zero is already in the list as the first entry, so only positive choices are added here.
        if (minutes > 0)
            options.push_back({compose(_("%1 min"), {std::to_string(minutes)}), minutes});
    }
    return options;
}

double SettingsForm::clampedSize(double stored) {
    const auto& declared = Settings::Declared::fontSize;
    // NaN compares false with both bounds, so it is caught before clamping and replaced by the
    // default of 16.
    if (std::isnan(stored)) return declared.fallback;
    return declared.clamp(stored);
}

FontSettings SettingsForm::fonts(std::string_view text, std::string_view code, double size) {
    return EditorValues::fonts(text, code, clampedSize(size));
}

FontSettings SettingsForm::fonts(const Settings& settings) {
    return fonts(settings.fontText(), settings.fontCode(), settings.fontSize());
}

// Labels the stored size itself where it can, not the clamped one: 40.9 reads as 40 pt although
// the declared range ends at 22.
std::string SettingsForm::sizeLabel(double stored) {
    // 2^63 is the first value past a 64-bit integer; its negative is the last one inside.
    constexpr double limit = 9223372036854775808.0;
    double whole = std::trunc(stored);
    // Converting a double outside the range of long long is undefined, so NaN, infinities and huge
    // values are replaced by the clamped size before the cast.
    if (!std::isfinite(stored) || whole >= limit || whole < -limit) {
        whole = std::trunc(clampedSize(stored));
    }
    return compose(_("%1 pt"), {std::to_string(static_cast<long long>(whole))});
}

double SettingsForm::sampleTextSize(double stored) {
    // A positive size is kept even outside the declared 13 to 22, up to the sample's own limit;
    // zero, negative and non-finite sizes go through the clamp.
    if (std::isfinite(stored) && stored > 0 && stored <= largestSampleSize) return stored;
    return clampedSize(stored);
}

double SettingsForm::sampleCodeSize(double stored) {
    // Code is shown two points smaller but never below 12: 16 gives 14, and 13 gives 12 rather
    // than 11.
    return std::max(clampedSize(stored) - 2, 12.0);
}

std::string SettingsForm::themeName(AppTheme theme) {
    std::string name(theme.rawValue());
    // Only an ASCII small letter is raised, whatever the locale: latte becomes Latte.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
    return name;
}

std::vector<SettingsForm::Swatch> SettingsForm::swatches(const std::vector<AppTheme>& group,
                                                         AppTheme chosen) {
    std::vector<Swatch> cards;
    // The order of the group is kept, and no card is marked when the chosen theme is not in it.
    for (AppTheme theme : group) cards.push_back({theme, theme == chosen, themeName(theme)});
    return cards;
}

std::string SettingsForm::versionText(std::string_view version, std::string_view build) {
    return compose(_("Version %1 (%2)"), {version, build});
}

SettingsForm::Status SettingsForm::status(const UpdateChecker::State& state) {
    using Kind = Status::Kind;
    // There is no catch-all handler, so a state added to the variant fails to compile until it
    // gets one here.
    return std::visit(Overloaded{
                          [](const UpdateChecker::Idle&) {
                              return Status{
                                  Kind::idle,   _("Checks GitHub for a newer signed release."),
                                  "",           false,
                                  std::nullopt, std::nullopt};
                          },
                          [](const UpdateChecker::Checking&) {
                              return Status{Kind::checking, _("Checking\u2026"), "",
                                            true,           std::nullopt,        std::nullopt};
                          },
                          [](const UpdateChecker::UpToDate& s) {
                              return Status{Kind::upToDate,
                                            compose(_("Tolva md %1 is up to date."), {s.version}),
                                            "object-select-symbolic",
                                            false,
                                            std::nullopt,
                                            std::nullopt};
                          },
                          [](const UpdateChecker::Available& s) {
                              // The first link prefers the direct download and falls back to the
                              // page, so it is set in either case.
                              return Status{Kind::available,
                                            compose(_("Version %1 is available."), {s.version}),
                                            "folder-download-symbolic",
                                            false,
                                            s.download.value_or(s.page),
                                            s.page};
                          },
                          [](const UpdateChecker::Failed& s) {
                              // The checker's message is already the user's text.
                              return Status{Kind::failed, s.message,    "dialog-warning-symbolic",
                                            false,        std::nullopt, std::nullopt};
                          },
                      },
                      state);
}

bool SettingsForm::canCheck(const UpdateChecker::State& state) {
    return !std::holds_alternative<UpdateChecker::Checking>(state);
}

bool SettingsForm::isDefaultApp(const std::optional<DefaultApp::Application>& current) {
    return current && current->id == DefaultApp::desktopId;
}

std::string SettingsForm::defaultAppText(const std::optional<DefaultApp::Application>& current) {
    if (isDefaultApp(current)) return _("Tolva md opens your Markdown files.");
    std::string name;
    if (current) {
        name = current->name;
        // Only the last extension is dropped: viewer.desktop becomes viewer.
        if (name.empty()) name = std::filesystem::path(current->id).stem().string();
    }
    // Reached when there is no application, or when it has neither a name nor an id.
    if (name.empty()) name = _("no app");
    return compose(_("Markdown files open with %1."), {name});
}

std::filesystem::path SettingsForm::toolPath(const std::filesystem::path& prefix) {
    return prefix / "libexec" / "tolva-md" / "tolva";
}

// Works on the text of the path alone: /opt/app/bin/../bin/tolva normalises to /opt/app/bin/tolva
// and gives /opt/app. Symbolic links are not followed, and the executable has to sit exactly one
// folder below the prefix.
std::filesystem::path SettingsForm::prefixOf(const std::filesystem::path& executable) {
    return executable.lexically_normal().parent_path().parent_path();
}

std::string SettingsForm::installCommand(const std::filesystem::path& prefix) {
    // Inside single quotes the shell takes spaces, dollar signs and backslashes literally, so only
    // the single quote itself needs care.
    std::string quoted = "'";
    for (char c : toolPath(prefix).string()) {
        if (c == '\'') {
            // A single quote cannot be escaped within single quotes, so the quoting ends, an
            // escaped quote follows and the quoting starts again: it's becomes it'\''s.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += "'";
    return "sudo mkdir -p /usr/local/bin && sudo ln -sf " + quoted + " /usr/local/bin/tolva";
}

// Escapes the text for markup and puts what stands between two backticks in a tt element, dropping
// the backticks themselves.
std::string SettingsForm::inlineCodeMarkup(std::string_view text) {
    auto escape = [](std::string_view part) {
        std::string out;
        // Going byte by byte suits UTF-8, since the five escaped characters are ASCII and never
        // occur inside a longer sequence.
        for (char c : part) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&#39;";
                    break;
                default:
                    out += c;
            }
        }
        return out;
    };
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('`', at);
        // Without an opening backtick, close becomes npos as well, so the one test below covers
        // both a missing opener and a missing partner.
        const std::size_t close = open == std::string_view::npos ? open : text.find('`', open + 1);
        if (close == std::string_view::npos) {
            // A backtick without a partner stays in the text as it is.
            out += escape(text.substr(at));
            break;
        }
        out += escape(text.substr(at, open - at));
        // The pieces are escaped one at a time, because escaping the finished string would also
        // escape the tt tags.
        out += "<tt>" + escape(text.substr(open + 1, close - open - 1)) + "</tt>";
        // Continuing past the closing backtick keeps it from opening another span.
        at = close + 1;
    }
    return out;
}

}  // namespace tolva
