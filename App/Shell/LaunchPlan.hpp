#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/DraftStore.hpp"
#include "App/Shell/SessionStore.hpp"

namespace tolva {

// Which windows a launch or a later request opens. Files named on the command line open each
// in its own window; with none, the first launch reopens the windows open at the last quit.
// The first launch also brings back every draft left behind: a draft of a file that opens
// anyway goes into that file's window, any other draft gets a window of its own. When nothing
// is left to open, the first launch opens one untitled window.
struct LaunchPlan {
    struct Window {
        std::optional<std::filesystem::path> file;
        std::optional<DraftStore::Draft> draft;  // its text replaces the file's
        std::string mode;
        friend bool operator==(const Window&, const Window&) = default;
    };

    // The stored mode of a document, none when none is stored.
    using StoredMode = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    // `files` are absolute; `first` says whether this is the process's first launch request.
    static std::vector<Window> windows(const std::vector<std::filesystem::path>& files, bool first,
                                       const std::vector<SessionStore::Window>& session,
                                       const std::vector<DraftStore::Draft>& drafts,
                                       const StoredMode& storedMode);
};

}  // namespace tolva
