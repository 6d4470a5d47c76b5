/*
 * Turns a Key into its stored name through a table built at compile time, and creates the shared
 * settings on first use.
 */
#include "App/Shell/Settings.hpp"

namespace tolva {

namespace {

// Every declaration in Key order: `name` reads from here.
constexpr auto names = std::apply(
    [](const auto&... setting) {
        return std::array<std::string_view, sizeof...(setting)>{setting.name...};
    },
    std::tuple{Settings::Declared::theme, Settings::Declared::fontText,
               Settings::Declared::fontCode, Settings::Declared::fontSize,
               Settings::Declared::paper, Settings::Declared::lockMinutes,
               Settings::Declared::didClaimDefaultApp, Settings::Declared::appearance});
// Only the count is checked: appearance has index 7, so there must be eight names. Two swapped
// declarations would still compile, so the tuple has to be kept in Key order by hand.
static_assert(names.size() == static_cast<std::size_t>(Settings::Key::appearance) + 1);

}  // namespace

std::filesystem::path Settings::defaultFile() {
    return SettingsStore::configFolder() / "tolva-md" / "settings.ini";
}

Settings& Settings::standard() {
    static Settings settings(defaultFile());
    return settings;
}

std::string_view Settings::name(Key key) { return names[static_cast<std::size_t>(key)]; }

}  // namespace tolva
