#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolva {

// The application's own state between runs, in a file of the state folder
// ($XDG_STATE_HOME/tolva-md): the view mode each document was last shown in, kept with the
// document's path, and the documents whose windows were open at the last quit. Read when
// made; every change is written at once (in one step). An unreadable file reads as empty.
class SessionStore {
  public:
    struct Window {
        std::filesystem::path file;
        std::string mode;
        friend bool operator==(const Window&, const Window&) = default;
    };

    // How many documents keep their mode; the least recently stored ones are forgotten first.
    static constexpr std::size_t modeLimit = 1000;

    explicit SessionStore(std::filesystem::path file);

    // $XDG_STATE_HOME/tolva-md, or ~/.local/state/tolva-md when the variable is unset, empty or
    // not an absolute path.
    static std::filesystem::path stateFolder();
    // The store of the state folder, as it was on first use.
    static SessionStore& standard();

    const std::filesystem::path& file() const { return file_; }

    // The stored mode of a document, none when none is stored.
    std::optional<std::string> mode(const std::filesystem::path& document) const;
    void setMode(const std::filesystem::path& document, const std::string& mode);

    std::vector<Window> openWindows() const { return windows_; }
    void setOpenWindows(std::vector<Window> windows);

  private:
    void load();
    void store() const;

    std::filesystem::path file_;
    // Least recently stored first.
    std::vector<std::pair<std::string, std::string>> modes_;
    std::vector<Window> windows_;
};

}  // namespace tolva
