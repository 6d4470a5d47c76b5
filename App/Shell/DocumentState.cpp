#include "App/Shell/DocumentState.hpp"

#include "Platform/Localization.hpp"

namespace tolva {

DocumentState DocumentState::untitled() {
    DocumentState state;
    state.savedText_ = std::string();
    return state;
}

DocumentState DocumentState::open(const std::filesystem::path& file) {
    DocumentState state;
    // Stamped before reading: a change made while the file is read is then seen at the save.
    state.stamp_ = FileStamp::of(file);
    state.document_ = MarkdownDocument::read(file);
    state.file_ = file;
    state.savedText_ = state.document_.text;
    return state;
}

DocumentState DocumentState::restored(std::optional<std::filesystem::path> file, std::string text) {
    DocumentState state = untitled();
    if (file) {
        try {
            state = open(*file);
        } catch (const MarkdownDocument::Error&) {
            // Gone or unreadable: the draft is all there is, and all of it is unsaved.
            state = DocumentState();
            state.file_ = std::move(file);
        }
    }
    state.document_.text = std::move(text);
    return state;
}

bool DocumentState::isModified() const { return !savedText_ || *savedText_ != document_.text; }

std::string DocumentState::displayName() const {
    if (!file_) return _("Untitled");
    return file_->filename().string();
}

std::string DocumentState::title() const {
    return isModified() ? "*" + displayName() : displayName();
}

DocumentState::SaveCheck DocumentState::checkBeforeSave() const {
    if (!file_) return SaveCheck::write;
    const std::optional<FileStamp> now = FileStamp::of(*file_);
    if (!now) return SaveCheck::write;  // removed meanwhile: nothing to overwrite
    return now == stamp_ ? SaveCheck::write : SaveCheck::askOverwrite;
}

void DocumentState::save() { saveAs(file_.value()); }

void DocumentState::saveAs(const std::filesystem::path& file) {
    document_.save(file);
    file_ = file;
    savedText_ = document_.text;
    stamp_ = FileStamp::of(file);
}

}  // namespace tolva
