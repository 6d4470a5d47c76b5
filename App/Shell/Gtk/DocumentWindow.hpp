#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/togglebutton.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Shell/DocumentState.hpp"
#include "App/Shell/DraftStore.hpp"
#include "App/Shell/EditorValues.hpp"
#include "App/Shell/Settings.hpp"

namespace tolva {

class DocumentLock;
class SessionStore;

// One document's window: a header bar with the view-mode control, the export menu and the
// lock button, and below it the editor of the window's view mode inside an overlay (the lock
// covers the editor area there). The window follows every change of the stored theme, fonts
// and paper, keeps its mode with the document's path, keeps a draft of unsaved text, and runs
// saving, closing and exporting with their questions and error messages.
class DocumentWindow : public Gtk::ApplicationWindow {
  public:
    struct Stores {
        Settings& settings;
        SessionStore& session;
        DraftStore& drafts;
    };

    // A window for `document` in the view mode `mode` (a stored name). With `draftId` the
    // window keeps its draft under that id (a draft it was restored from), else under a new one.
    DocumentWindow(DocumentState document, std::string mode, Stores stores,
                   std::optional<std::string> draftId = std::nullopt);
    ~DocumentWindow() override;

    const DocumentState& document() const { return document_; }
    const std::string& draftId() const { return draftId_; }
    // Whether the window has decided to close and is on its way out.
    bool isClosed() const { return closed_; }

    // The stored view-mode name and the mode it shows.
    const std::string& modeRaw() const { return modeRaw_; }
    void setModeRaw(const std::string& mode);

    // The editor area's overlay, for what covers the editor (the privacy lock).
    Gtk::Overlay& editorOverlay() { return overlay_; }
    // The header bar's controls, in order.
    Gtk::Box& modeControl() { return modeBox_; }
    Gtk::MenuButton& exportButton() { return exportButton_; }
    Gtk::Button& lockButton() { return lockButton_; }
    // The widget that shows the text in the current mode (the editor, or in split mode the
    // split view), and the text as it is being edited.
    Gtk::Widget* editorWidget();

    // Saves, asking for a file while untitled and before overwriting a file that another
    // program changed; reports whether the text reached the disk.
    void save(std::function<void(bool saved)> done = {});
    void saveAs(std::function<void(bool saved)> done = {});
    // Closes the window, asking first while the document is modified; reports whether it
    // closed (and so is about to be destroyed).
    void requestClose(std::function<void(bool closed)> done = {});
    // Asks for a file and exports the text to it.
    void exportDocument(EditorValues::ExportKind kind);

    // Called once the window has decided to close (after any question), just before it goes.
    sigc::signal<void()>& signalClosing() { return closing_; }
    // Called when the document's file changes (save as).
    sigc::signal<void()>& signalFileChanged() { return fileChanged_; }

    // How the window asks for a file: the chooser's title, the proposed name, the folder to
    // start in, and the answer (none when cancelled). The default shows the desktop's file
    // chooser; tests put their own in its place.
    struct FileRequest {
        std::string title;
        std::string proposedName;
        std::filesystem::path folder;
        std::string filterName;
        std::string filterType;  // a MIME type, empty for none
    };
    using FileChooser =
        std::function<void(Gtk::Window& parent, const FileRequest&,
                           std::function<void(std::optional<std::filesystem::path>)> answer)>;
    static void setFileChooser(FileChooser chooser);

  private:
    struct Area;

    void addActions();
    void buildHeader();
    void showMode();
    void applyAppearance();
    void textChanged();
    void updateTitle();
    void scheduleDraft();
    void writeDraft();
    void dropDraft();
    void writeTo(std::optional<std::filesystem::path> file, std::function<void(bool)> done);
    void closeNow(const std::function<void(bool)>& done);
    void runExport(EditorValues::ExportKind kind, std::filesystem::path target);
    void showExportError(const std::string& message);
    bool onCloseRequest();

    DocumentState document_;
    std::string modeRaw_;
    Stores stores_;
    std::string draftId_;
    bool draftWritten_ = false;
    bool closed_ = false;
    sigc::connection draftTimer_;

    Gtk::HeaderBar header_;
    Gtk::Box modeBox_;
    Gtk::ToggleButton writeButton_;
    Gtk::ToggleButton codeButton_;
    Gtk::ToggleButton splitButton_;
    Gtk::MenuButton exportButton_;
    Gtk::Button lockButton_;
    Gtk::Overlay overlay_;
    std::unique_ptr<Area> area_;
    std::unique_ptr<DocumentLock> lock_;  // the privacy lock's overlay and control states

    Glib::RefPtr<Gdk::Display> display_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    std::string cssName_;
    Settings::Subscription themeWatch_, fontTextWatch_, fontCodeWatch_, fontSizeWatch_,
        appearanceWatch_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    sigc::signal<void()> closing_;
    sigc::signal<void()> fileChanged_;
};

}  // namespace tolva
