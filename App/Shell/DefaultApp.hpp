#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

class Settings;

// Makes the application the desktop's default opener of Markdown files, through the desktop
// entry org.tolvamd.TolvaMd.desktop and GIO's default-application table (mimeapps.list). Keeps no
// state of its own: every member asks GIO afresh. Called on the main thread.
struct DefaultApp {
    // What GIO reports when it cannot change the table; what() is its message.
    class Error : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    // An application as the desktop knows it.
    struct Application {
        std::string id;    // desktop entry id, "org.tolvamd.TolvaMd.desktop"
        std::string name;  // the name to show
    };

    static constexpr std::string_view desktopId = "org.tolvamd.TolvaMd.desktop";

    // The Markdown content types, in order: text/markdown, text/x-markdown.
    static const std::vector<std::string>& types();
    // The application that opens the first of `types`, if any.
    static std::optional<Application> current();
    // Whether that application is this one.
    static bool isDefault();
    // Whether the running executable is an installed copy: its folder is exactly /usr/bin,
    // /usr/local/bin or ~/.local/bin (after resolving "." and ".." components).
    static bool isInstalledCopy();
    static bool isInstalledCopy(const std::filesystem::path& executable,
                                const std::filesystem::path& home);
    // Sets this application as the default for every type, in order; throws Error for the
    // first type that fails and leaves the later ones alone.
    static void makeDefault();
    // The one-time claim at the first launch of an installed copy: marks the claim as made in
    // `settings` before trying, so a claim that fails or that the user undoes is never
    // repeated; does nothing when already the default. Errors are dropped.
    static void claimOnFirstLaunch(Settings& settings);
    static void claimOnFirstLaunch(Settings& settings, const std::filesystem::path& executable,
                                   const std::filesystem::path& home);
};

}  // namespace tolva
