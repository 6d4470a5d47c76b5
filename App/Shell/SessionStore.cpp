/*
 * Keeps view modes and open windows in memory and mirrors them to one JSON file. The constructor
 * loads the file once; later reads come from memory, and a setter that changes something rewrites
 * the whole file through store. modes_ is ordered by when an entry was last stored, so trimming
 * takes from its front. Loading skips malformed entries one by one, and a failed write leaves the
 * values in memory in force.
 */
#include "App/Shell/SessionStore.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "Platform/AtomicFile.hpp"

namespace tolva {

SessionStore::SessionStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

std::filesystem::path SessionStore::stateFolder() {
    std::filesystem::path base;
    // A relative value is passed over like an unset one; otherwise the folder would depend on the
    // current directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : g_get_home_dir()) / ".local" / "state";
    }
    return base / "tolva-md";
}

SessionStore& SessionStore::standard() {
    static SessionStore store(stateFolder() / "session.json");
    return store;
}

std::optional<std::string> SessionStore::mode(const std::filesystem::path& document) const {
    const std::string key = document.string();
    for (const auto& [path, mode] : modes_) {
        if (path == key) return mode;
    }
    return std::nullopt;
}

void SessionStore::setMode(const std::filesystem::path& document, const std::string& mode) {
    const std::string key = document.string();
    auto found = std::find_if(modes_.begin(), modes_.end(),
                              [&](const auto& entry) { return entry.first == key; });
    if (found != modes_.end()) {
        // Only an entry that is already last and has the same mode can skip the write; further
        // forward it still has to move to the end.
        if (found->second == mode && found + 1 == modes_.end()) return;
        modes_.erase(found);
    }
    modes_.emplace_back(key, mode);
    if (modes_.size() > modeLimit) {
        // With 1001 entries this drops one, the entry at the front.
        modes_.erase(modes_.begin(), modes_.begin() + (modes_.size() - modeLimit));
    }
    store();
}

void SessionStore::setOpenWindows(std::vector<Window> windows) {
    if (windows == windows_) return;
    windows_ = std::move(windows);
    store();
}

void SessionStore::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The false turns exceptions off: broken or empty input yields a discarded value, which the
    // object test below rejects.
    const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, false);
    if (!root.is_object()) return;
    if (auto modes = root.find("modes"); modes != root.end() && modes->is_array()) {
        for (const auto& entry : *modes) {
            if (entry.is_array() && entry.size() == 2 && entry[0].is_string() &&
                entry[1].is_string()) {
                modes_.emplace_back(entry[0].get<std::string>(), entry[1].get<std::string>());
            }
        }
    }
    if (auto windows = root.find("windows"); windows != root.end() && windows->is_array()) {
        for (const auto& entry : *windows) {
            if (!entry.is_object()) continue;
            auto file = entry.find("file");
            auto mode = entry.find("mode");
            if (file == entry.end() || !file->is_string()) continue;
            windows_.push_back({file->get<std::string>(), mode != entry.end() && mode->is_string()
                                                              ? mode->get<std::string>()
                                                              : "write"});
        }
    }
}

void SessionStore::store() const {
    nlohmann::json root = nlohmann::json::object();
    nlohmann::json modes = nlohmann::json::array();
    // The braces make a two-element array, the shape load expects. modes has to be an array
    // already, since a JSON object would take the two strings as key and value.
    for (const auto& [path, mode] : modes_) modes.push_back({path, mode});
    nlohmann::json windows = nlohmann::json::array();
    for (const Window& window : windows_) {
        windows.push_back({{"file", window.file.string()}, {"mode", window.mode}});
    }
    root["modes"] = std::move(modes);
    root["windows"] = std::move(windows);
    try {
        std::filesystem::create_directories(file_.parent_path());
        // A path need not be valid UTF-8, and the strict handler would throw and lose the whole
        // save; replacing the bad bytes lets the other entries be written.
        AtomicFile::write(file_,
                          root.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::exception&) {
        // The state is a convenience: a folder that cannot be written only means the next
        // launch starts afresh.
    }
}

}  // namespace tolva
