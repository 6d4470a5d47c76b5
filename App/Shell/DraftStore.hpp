#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

// The unsaved texts of modified documents, one file per window in a folder of the state
// folder, so that typed text survives a crash: the window writes its draft shortly after an
// edit and removes it when the document is saved or its changes are discarded; the next
// launch reopens every draft it finds. A draft file is replaced in one step, so a crash
// leaves the old draft or the new one.
class DraftStore {
  public:
    struct Draft {
        std::string id;                             // names the file; letters and digits
        std::optional<std::filesystem::path> file;  // the document's file; none while untitled
        std::string mode;                           // the window's stored view mode
        std::string text;                           // the unsaved text
        friend bool operator==(const Draft&, const Draft&) = default;
    };

    explicit DraftStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The drafts folder of the state folder.
    static std::filesystem::path defaultFolder();

    const std::filesystem::path& folder() const { return folder_; }

    // A new id, unlike any other draft's.
    static std::string newId();

    // Writes a draft, creating the folder when needed; throws std::system_error.
    void write(const Draft& draft) const;
    // Removes a draft; a missing one is fine.
    void remove(std::string_view id) const;
    // Every readable draft in the folder, oldest first; unreadable files are skipped.
    std::vector<Draft> all() const;

    // A draft file's bytes and back; none for bytes that are not a draft.
    static std::string encode(const Draft& draft);
    static std::optional<Draft> decode(std::string_view id, std::string_view bytes);

  private:
    std::filesystem::path folder_;
};

}  // namespace tolva
