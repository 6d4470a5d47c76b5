/*
 * Works out the windows to open as plain data, touching no window itself. Named files or, on a
 * first launch without any, the session's files come first; drafts are then merged into those
 * entries or appended. The order matters, as a draft can only join a file that is already planned.
 */
#include "App/Shell/LaunchPlan.hpp"

#include <algorithm>

namespace tolva {

namespace {

bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a.lexically_normal() == b.lexically_normal();
}

}  // namespace

std::vector<LaunchPlan::Window> LaunchPlan::windows(
    const std::vector<std::filesystem::path>& files, bool first,
    const std::vector<SessionStore::Window>& session, const std::vector<DraftStore::Draft>& drafts,
    const StoredMode& storedMode) {
    std::vector<Window> plan;
    auto add = [&plan](const std::filesystem::path& file, std::string mode) {
        // The first entry for a path wins: /a/b.md followed by /a/./b.md gives one window, with
        // the first one's mode.
        const bool known = std::any_of(plan.begin(), plan.end(), [&](const Window& window) {
            return window.file && samePath(*window.file, file);
        });
        if (!known) plan.push_back({file, std::nullopt, std::move(mode)});
    };

    if (!files.empty()) {
        for (const std::filesystem::path& file : files) {
            std::optional<std::string> mode = storedMode ? storedMode(file) : std::nullopt;
            add(file, mode.value_or("write"));
        }
    } else if (first) {
        for (const SessionStore::Window& window : session) {
            std::optional<std::string> mode = storedMode ? storedMode(window.file) : std::nullopt;
            add(window.file, mode.value_or(window.mode));
        }
    }
    if (!first) return plan;

    for (const DraftStore::Draft& draft : drafts) {
        // An entry takes one draft at most. A second draft of the same file finds no free entry
        // and gets a window of its own, so neither text is lost.
        auto owner = std::find_if(plan.begin(), plan.end(), [&](const Window& window) {
            return draft.file && window.file && !window.draft &&
                   samePath(*window.file, *draft.file);
        });
        if (owner != plan.end()) {
            owner->draft = draft;
            owner->mode = draft.mode;
        } else {
            plan.push_back({draft.file, draft, draft.mode});
        }
    }
    if (plan.empty()) plan.push_back({std::nullopt, std::nullopt, "write"});
    return plan;
}

}  // namespace tolva
