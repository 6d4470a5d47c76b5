/*
 * Maps a theme to its colours and a stored name to a theme. The theme's position links the parts:
 * it indexes the palette table and splits the themes into light and dark. The table and both lists
 * are built on first use and kept until the program ends, so the references handed out stay valid.
 * The settings overload of resolve passes the legacy appearance as a callback, which the other
 * overload calls only for the one old name that depends on it.
 */
#include "App/Editing/AppTheme.hpp"

#include "App/Shell/Settings.hpp"

namespace tolva {

namespace {

// In every theme the checked box is filled with the text colour and its mark is the
// background colour.
Palette make(bool dark, const char* bg, const char* fg, const char* muted, const char* rule,
             const char* codeBg, const char* codeFg, const char* accent, const char* bar) {
    return Palette{dark, bg, fg, muted, rule, codeBg, codeFg, accent, bar, fg, bg};
}

}  // namespace

const Palette& AppTheme::palette() const {
    // Row n belongs to the case at position n, so the rows must keep the order of AppThemeCase:
    // sky, at position 5, takes the sixth row, the last one made with dark false.
    static const std::array<Palette, 13> table{
        make(false, "#ffffff", "#141414", "#6f6e6b", "#e6e5e2", "#f4f4f1", "#141414", "#8a5a2b",
             "#d6d5d1"),
        make(false, "#f8f4ea", "#26221b", "#7d7566", "#e6dfcf", "#efe8d8", "#8a4a24", "#b0522d",
             "#d6cdb8"),
        make(false, "#f5f8ec", "#1f2a18", "#6b7a5c", "#dfe6cf", "#eaf0da", "#2f4a1f", "#4a7a2a",
             "#c5d2ad"),
        make(false, "#fbfbfd", "#1d1d1f", "#6e6e73", "#e5e5ea", "#f1f1f4", "#1d1d1f", "#2f6fdb",
             "#d2d2d7"),
        make(false, "#fdf7f6", "#2b1d1f", "#8a6f73", "#f0e1df", "#f8ecea", "#7a2e3a", "#b4475a",
             "#e6cfcc"),
        make(false, "#f5f9fc", "#13263a", "#5f7387", "#dfe8f0", "#e9f1f7", "#1c4f7a", "#1f6fb2",
             "#c8d6e3"),
        make(true, "#1b1a18", "#ece6dc", "#8f887d", "#34312c", "#252421", "#d9a869", "#d9a869",
             "#4a463f"),
        make(true, "#1d1510", "#efe3d3", "#a08f7b", "#3a2c20", "#281d15", "#e0a868", "#e0a060",
             "#5a4533"),
        make(true, "#161b26", "#e6eaf2", "#8a93a6", "#272f40", "#1e2433", "#8fa8f5", "#7b9cf5",
             "#3a4560"),
        make(true, "#1e1e20", "#e8e8ea", "#8e8e93", "#333336", "#28282b", "#ffb27a", "#ff9f5a",
             "#48484c"),
        make(true, "#141c17", "#e2ece4", "#86998b", "#26332b", "#1b261f", "#9fd3a6", "#7cc48a",
             "#33473a"),
        make(true, "#1c1520", "#ece2f0", "#9a8aa3", "#2f2436", "#251c2b", "#d7a7f0", "#c792ea",
             "#46374f"),
        make(true, "#000000", "#e6e6e6", "#7a7a7a", "#222222", "#111111", "#e6c07b", "#e6c07b",
             "#333333"),
    };
    return table[position()];
}

const std::vector<AppTheme>& AppTheme::light() {
    static const std::vector<AppTheme> themes = [] {
        std::vector<AppTheme> out;
        for (AppTheme theme : allCases()) {
            // Position 5 is sky, the last light case. dark() takes everything above the same
            // bound, so a new light theme must move both.
            if (theme.position() <= 5) out.push_back(theme);
        }
        return out;
    }();
    return themes;
}

const std::vector<AppTheme>& AppTheme::dark() {
    static const std::vector<AppTheme> themes = [] {
        std::vector<AppTheme> out;
        for (AppTheme theme : allCases()) {
            if (theme.position() > 5) out.push_back(theme);
        }
        return out;
    }();
    return themes;
}

AppTheme AppTheme::resolve(std::string_view name, const LegacyAppearance& appearance) {
    if (std::optional<AppTheme> theme = fromRawValue(name)) return *theme;
    if (name == "coffee") {
        // An empty callback counts as an absent setting, so "coffee" alone gives latte, as does a
        // legacy value of "Dark".
        const std::optional<std::string> legacy = appearance ? appearance() : std::nullopt;
        return legacy && *legacy == "dark" ? AppTheme(roast) : AppTheme(latte);
    }
    return latte;
}

AppTheme AppTheme::resolve(const Settings& settings) {
    // Capturing settings by reference is enough, because the callback runs only before resolve
    // returns.
    return resolve(settings.theme(), [&settings] { return settings.appearance(); });
}

}  // namespace tolva
