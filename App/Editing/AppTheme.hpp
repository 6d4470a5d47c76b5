#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Editing/Palette.hpp"
#include "App/Editing/StoredChoice.hpp"

namespace tolva {

class Settings;

enum class AppThemeCase {
    latte,
    paper,
    matcha,
    snow,
    rose,
    sky,  // light
    roast,
    espresso,
    midnight,
    graphite,
    forest,
    plum,
    ink,  // dark
};

// The thirteen colour themes, stored by case name; the first six are light, the rest dark.
struct AppTheme : StoredChoice<AppTheme, AppThemeCase, 13> {
    using StoredChoice::StoredChoice;
    using enum AppThemeCase;
    static constexpr std::array<std::string_view, 13> names{
        "latte",    "paper",    "matcha",   "snow",   "rose", "sky", "roast",
        "espresso", "midnight", "graphite", "forest", "plum", "ink"};

    // The theme's fixed palette.
    const Palette& palette() const;

    // The light themes (positions 0 to 5) and the dark ones, in case order.
    static const std::vector<AppTheme>& light();
    static const std::vector<AppTheme>& dark();

    // Reads the legacy setting `appearance` as a text, none when it is absent or not a text.
    using LegacyAppearance = std::function<std::optional<std::string>()>;

    // A stored theme name to a theme; never fails. A case name gives its case. The legacy
    // name "coffee" gives roast when the legacy `appearance` holds exactly "dark" and latte
    // otherwise (that setting is read only here, and never written). Anything else is latte.
    static AppTheme resolve(std::string_view name, const LegacyAppearance& appearance = {});
    // The stored `theme` of the settings, with their legacy `appearance`.
    static AppTheme resolve(const Settings& settings);
};

}  // namespace tolva

template <>
struct std::hash<tolva::AppTheme> : tolva::StoredChoiceHash {};
