#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "App/Shell/FileStamp.hpp"
#include "App/Shell/MarkdownDocument.hpp"

namespace tolva {

// One open document as its window sees it: the text being edited, the file it belongs to
// (none while untitled), the text last read from or written to that file, and what the file
// looked like then, so that a save can tell whether another program changed it meanwhile.
class DocumentState {
  public:
    enum class SaveCheck {
        write,         // the file is as this document last saw it (or gone): save
        askOverwrite,  // another program changed the file since: ask before replacing it
    };

    // A new, empty document.
    static DocumentState untitled();
    // The document of a file; throws MarkdownDocument::Error when it cannot be read.
    static DocumentState open(const std::filesystem::path& file);
    // A document whose edited text survived in a draft. The file, when there is one and it
    // reads, gives the saved text to compare with; otherwise the text counts as unsaved.
    static DocumentState restored(std::optional<std::filesystem::path> file, std::string text);

    const std::string& text() const { return document_.text; }
    void setText(std::string text) { document_.text = std::move(text); }
    const std::optional<std::filesystem::path>& file() const { return file_; }

    // Whether the text differs from the file's (for an untitled document: is not empty).
    bool isModified() const;
    // The file's name, or "Untitled".
    std::string displayName() const;
    // The window title: the name, with a leading "*" while modified.
    std::string title() const;

    SaveCheck checkBeforeSave() const;
    // Writes the text to the document's file (atomically). Throws MarkdownDocument::Error and
    // stays modified when that fails. Needs a file.
    void save();
    // Writes the text to `file`, which becomes the document's file when the write succeeds.
    void saveAs(const std::filesystem::path& file);

  private:
    MarkdownDocument document_;
    std::optional<std::filesystem::path> file_;
    std::optional<std::string> savedText_;
    std::optional<FileStamp> stamp_;
};

}  // namespace tolva
