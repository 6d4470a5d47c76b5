/*
 * Shows one document in a window and takes its text through editing, drafts, saving, closing and
 * export. An edit travels from the editor's signal into document_, and textChanged then refreshes
 * the title, the draft timer and the preview. showMode rebuilds the editor area from document_, so
 * the document and not a widget carries the text from mode to mode. Questions and file choosers
 * don't block: the work goes on in callbacks that test the alive_ token before they touch the
 * window. A save that goes ahead ends in writeTo, and a close in closeNow, which leaves the
 * destruction to the main loop.
 */
#include "App/Shell/Gtk/DocumentWindow.hpp"

#include <giomm/file.h>
#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/settings.h>

#include <list>
#include <system_error>

#include "App/Editing/Gtk/CodeEditor.hpp"
#include "App/Editing/Gtk/LiveEditor.hpp"
#include "App/Editing/Gtk/ScrollSyncAdapters.hpp"
#include "App/Editing/ScrollSync.hpp"
#include "App/Shell/AppLock.hpp"
#include "App/Shell/Gtk/BackgroundTask.hpp"
#include "App/Shell/Gtk/Dialogs.hpp"
#include "App/Shell/Gtk/DocumentLock.hpp"
#include "App/Shell/Gtk/PdfExporter.hpp"
#include "App/Shell/Gtk/PreviewPane.hpp"
#include "App/Shell/SessionStore.hpp"
#include "App/Shell/ViewMode.hpp"
#include "Platform/AtomicFile.hpp"
#include "Platform/Localization.hpp"
#include "Shared/HTMLPage.hpp"

namespace tolva {

namespace {

// Counts from 1 and never reuses a number while the program runs, so each window gets a CSS name
// of its own, such as tolva-document-1.
int nextWindowNumber() {
    static int number = 0;
    return ++number;
}

// One chooser for the whole process. While the function is empty, the callers fall back to
// chooseWithDesktop.
DocumentWindow::FileChooser& fileChooser() {
    static DocumentWindow::FileChooser chooser;
    return chooser;
}

// The desktop's file chooser for a save; kept alive until it answers.
void chooseWithDesktop(Gtk::Window& parent, const DocumentWindow::FileRequest& request,
                       std::function<void(std::optional<std::filesystem::path>)> answer) {
    // A list, because its iterators stay valid while other choosers are added or erased; each
    // response handler keeps the iterator of its own entry.
    static std::list<Glib::RefPtr<Gtk::FileChooserNative>> open;
    auto chooser = Gtk::FileChooserNative::create(
        request.title, parent, Gtk::FileChooser::Action::SAVE, _("_Save"), _("_Cancel"));
    chooser->set_modal(true);
    chooser->set_current_name(request.proposedName);
    if (!request.folder.empty()) {
        chooser->set_current_folder(Gio::File::create_for_path(request.folder.string()));
    }
    if (!request.filterType.empty()) {
        auto filter = Gtk::FileFilter::create();
        filter->set_name(request.filterName);
        filter->add_mime_type(request.filterType);
        chooser->add_filter(filter);
    }
    auto entry = open.insert(open.end(), chooser);
    chooser->signal_response().connect([entry, answer = std::move(answer)](int response) {
        Glib::RefPtr<Gtk::FileChooserNative> self = *entry;
        std::optional<std::filesystem::path> file;
        if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
            if (auto chosen = self->get_file()) {
                // The path is empty for a place that has no local path. The file then stays unset,
                // and the caller sees the same as after a cancel.
                const std::string path = chosen->get_path();
                if (!path.empty()) file = path;
            }
        }
        self->hide();
        // Erasing the entry can destroy the chooser together with this handler and its captures.
        // The erase waits for the main loop, and the copy keeps the answer valid even if it runs
        // that loop itself.
        auto keep = answer;
        Glib::signal_idle().connect_once([entry] { open.erase(entry); });
        keep(std::move(file));
    });
    chooser->show();
}

// The name a screen reader reads for an icon-only button.
void accessibleLabel(Gtk::Widget& widget, const char* label) {
    Glib::Value<Glib::ustring> value;
    value.init(Glib::Value<Glib::ustring>::value_type());
    value.set(label);
    widget.update_property(Gtk::Accessible::Property::LABEL, value);
}

}  // namespace

// The widgets of the editor area; only those of the current mode exist.
struct DocumentWindow::Area {
    // The window's one coupler, handed to the source editor and the preview in split mode.
    ScrollSync sync;
    Gtk::Box box{Gtk::Orientation::VERTICAL};
    std::unique_ptr<LiveEditor> live;
    std::unique_ptr<CodeEditor> code;
    std::unique_ptr<Gtk::Paned> paned;
    std::unique_ptr<PreviewPane> preview;
    std::unique_ptr<EditorScrollAttachment> editorScroll;

    // Takes the area apart from the outside in, leaving the empty box for the next mode. The
    // scroll attachment goes first, since it was made from the source editor's adjustment. The
    // widgets are then unparented before they are deleted, because the unique_ptrs and not the
    // containers own them. With everything already null it does nothing, so showMode can call it
    // the first time too.
    void clear() {
        editorScroll.reset();
        while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
        if (paned) {
            // A null child empties the slot, so the split view lets go of the editor and the
            // preview before any of the three is deleted.
            gtk_paned_set_start_child(paned->gobj(), nullptr);
            gtk_paned_set_end_child(paned->gobj(), nullptr);
        }
        preview.reset();
        paned.reset();
        code.reset();
        live.reset();
    }
};

// Applies to every window from its next request on; an empty function brings back the desktop's
// chooser.
void DocumentWindow::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

// A passed draftId marks the draft as already written, so it is later rewritten or removed like
// one the window made itself. Without it the window gets a fresh id, and nothing is stored until
// the first writeDraft. The header is built before the lock, which is handed its controls.
DocumentWindow::DocumentWindow(DocumentState document, std::string mode, Stores stores,
                               std::optional<std::string> draftId)
    : document_(std::move(document)),
      modeRaw_(std::move(mode)),
      stores_(stores),
      draftId_(draftId.value_or(DraftStore::newId())),
      draftWritten_(draftId.has_value()),
      area_(std::make_unique<Area>()) {
    set_default_size(1100, 760);
    set_size_request(560, 360);
    cssName_ = "tolva-document-" + std::to_string(nextWindowNumber());
    set_name(cssName_);
    add_css_class("tolva-document");

    buildHeader();
    set_titlebar(header_);
    area_->box.set_hexpand(true);
    area_->box.set_vexpand(true);
    overlay_.set_child(area_->box);
    set_child(overlay_);
    lock_ = std::make_unique<DocumentLock>(
        AppLock::shared(), overlay_,
        std::vector<Gtk::Widget*>{&modeBox_, &exportButton_, &lockButton_}, lockButton_,
        EditorValues::palette(stores_.settings));
    addActions();

    // Must exist before showMode, which ends in applyAppearance and loads the rules into it.
    css_ = Gtk::CssProvider::create();
    // Kept so that the destructor removes the provider from the same display it was added to.
    display_ = get_display();
    Gtk::StyleContext::add_provider_for_display(display_, css_,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // The application has the settings' notices delivered on the main loop.
    auto follow = [this] { applyAppearance(); };
    Settings& settings = stores_.settings;
    themeWatch_ = settings.observe(Settings::Key::theme, follow);
    appearanceWatch_ = settings.observe(Settings::Key::appearance, follow);
    fontTextWatch_ = settings.observe(Settings::Key::fontText, follow);
    fontCodeWatch_ = settings.observe(Settings::Key::fontCode, follow);
    fontSizeWatch_ = settings.observe(Settings::Key::fontSize, follow);

    // The false connects the handler ahead of the default one, so its true result keeps GTK from
    // closing the window by itself.
    signal_close_request().connect(sigc::mem_fun(*this, &DocumentWindow::onCloseRequest), false);

    showMode();
    applyAppearance();
    updateTitle();
    // Brings a restored draft into step: it is written again if the document counts as modified,
    // and removed otherwise.
    if (draftWritten_) scheduleDraft();
}

DocumentWindow::~DocumentWindow() {
    // The timer's callback holds a bare pointer to the window, and the provider is registered with
    // the display. Neither would end with the window by itself.
    draftTimer_.disconnect();
    Gtk::StyleContext::remove_provider_for_display(display_, css_);
    area_->clear();
}

void DocumentWindow::buildHeader() {
    modeBox_.add_css_class("linked");
    modeBox_.set_tooltip_text(_("Write, Markdown or Split"));
    struct Segment {
        Gtk::ToggleButton& button;
        const char* name;
        const char* icon;
        const char* tip;
    };
    const Segment segments[] = {
        {writeButton_, "write", "view-reveal-symbolic", _("Write (Ctrl+/)")},
        {codeButton_, "code", "format-text-plaintext-symbolic", _("Markdown (Ctrl+/)")},
        {splitButton_, "split", "view-dual-symbolic", _("Split (Ctrl+Alt+/)")},
    };
    for (const Segment& segment : segments) {
        segment.button.set_icon_name(segment.icon);
        segment.button.set_tooltip_text(segment.tip);
        // The three buttons share one action and differ only in its target. The button whose
        // target equals the action's state appears pressed, so setModeRaw only has to set that
        // state.
        segment.button.set_action_name("win.mode");
        segment.button.set_action_target_value(Glib::Variant<Glib::ustring>::create(segment.name));
        // A click leaves the keyboard focus where it was, so typing can go on in the editor.
        segment.button.set_focus_on_click(false);
        modeBox_.append(segment.button);
    }
    accessibleLabel(writeButton_, _("Write"));
    accessibleLabel(codeButton_, _("Markdown"));
    accessibleLabel(splitButton_, _("Split"));

    auto menu = Gio::Menu::create();
    menu->append(_("PDF\u2026"), "win.export-pdf");
    menu->append(_("HTML\u2026"), "win.export-html");
    exportButton_.set_menu_model(menu);
    exportButton_.set_tooltip_text(_("Export as PDF or HTML"));
    auto* exportContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    exportContent->append(*Gtk::make_managed<Gtk::Image>(Glib::ustring("document-send-symbolic")));
    exportContent->append(*Gtk::make_managed<Gtk::Label>(_("Export")));
    exportButton_.set_child(*exportContent);
    exportButton_.set_focus_on_click(false);

    lockButton_.set_icon_name("changes-allow-symbolic");
    lockButton_.set_tooltip_text(_("Lock (Ctrl+Shift+L)"));
    lockButton_.set_action_name("app.lock-now");
    lockButton_.set_focus_on_click(false);
    accessibleLabel(lockButton_, _("Lock"));

    // The application's menu, at the trailing end.
    auto appMenu = Gio::Menu::create();
    appMenu->append(_("Settings"), "app.preferences");
    appMenu->append(_("Lock Now"), "app.lock-now");
    auto* appMenuButton = Gtk::make_managed<Gtk::MenuButton>();
    appMenuButton->set_icon_name("open-menu-symbolic");
    appMenuButton->set_menu_model(appMenu);
    appMenuButton->set_tooltip_text(_("Main Menu"));
    appMenuButton->set_focus_on_click(false);
    accessibleLabel(*appMenuButton, _("Main Menu"));

    header_.pack_start(modeBox_);
    // Each pack_end places its widget before the ones packed earlier, so the trailing end reads
    // Export, Lock, Main Menu.
    header_.pack_end(*appMenuButton);
    header_.pack_end(lockButton_);
    header_.pack_end(exportButton_);
}

// The split view is tested before the source editor, because in split mode both exist and the
// editor is only one half of it.
Gtk::Widget* DocumentWindow::editorWidget() {
    if (area_->live) return area_->live.get();
    if (area_->paned) return area_->paned.get();
    return area_->code.get();
}

void DocumentWindow::setModeRaw(const std::string& mode) {
    if (mode == modeRaw_) return;
    const ViewMode before = ViewMode::shown(modeRaw_);
    modeRaw_ = mode;
    if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(lookup_action("mode"))) {
        action->set_state(Glib::Variant<Glib::ustring>::create(modeRaw_));
    }
    // The session stores a mode by path, so an untitled document's mode is kept only in its draft.
    if (document_.file()) stores_.session.setMode(*document_.file(), modeRaw_);
    if (draftWritten_) scheduleDraft();
    // Compares the modes shown and not the stored names: when two names show the same mode, the
    // new name is recorded but the editor is not rebuilt.
    if (ViewMode::shown(modeRaw_) != before) showMode();
}

// Builds the widgets of the current mode anew and fills them from document_, which already holds
// each edit through the change signal. Anything else the old widgets held, such as a split
// position, is not carried over here.
void DocumentWindow::showMode() {
    area_->clear();
    auto connect = [this](auto& editor) {
        // Set before the change signal is connected, so loading the text is not taken for an edit.
        editor.setText(document_.text());
        editor.setPalette(EditorValues::palette(stores_.settings));
        editor.setFonts(EditorValues::fonts(stores_.settings));
        editor.signalTextChanged().connect([this, &editor] {
            document_.setText(editor.text());
            textChanged();
        });
        editor.set_hexpand(true);
        editor.set_vexpand(true);
    };
    switch (ViewMode::shown(modeRaw_).value) {
        case ViewMode::write:
            area_->live = std::make_unique<LiveEditor>(EditorValues::palette(stores_.settings),
                                                       EditorValues::fonts(stores_.settings));
            connect(*area_->live);
            area_->box.append(*area_->live);
            area_->live->focusText();
            break;
        case ViewMode::code:
            area_->code = std::make_unique<CodeEditor>();
            connect(*area_->code);
            area_->box.append(*area_->code);
            area_->code->focusText();
            break;
        case ViewMode::split: {
            area_->code = std::make_unique<CodeEditor>();
            connect(*area_->code);
            area_->code->set_size_request(260, -1);
            area_->preview = std::make_unique<PreviewPane>();
            // Needs the source editor to exist, as it takes that editor's adjustment. The
            // attachment and the preview work on the same coupler, which is what ties their
            // scrolling together.
            area_->editorScroll = std::make_unique<EditorScrollAttachment>(
                area_->sync, area_->code->verticalAdjustment());
            area_->preview->setScrollSync(&area_->sync);
            area_->preview->set_size_request(260, -1);
            area_->preview->set_hexpand(true);
            area_->paned = std::make_unique<Gtk::Paned>(Gtk::Orientation::HORIZONTAL);
            area_->paned->set_start_child(*area_->code);
            area_->paned->set_end_child(*area_->preview);
            area_->paned->set_resize_start_child(true);
            area_->paned->set_resize_end_child(true);
            area_->paned->set_shrink_start_child(false);
            area_->paned->set_shrink_end_child(false);
            area_->paned->set_hexpand(true);
            area_->paned->set_vexpand(true);
            // Half and half to begin with.
            int width = 0, height = 0;
            get_default_size(width, height);
            // During construction the window has no width yet, so the default one counts: 1100 / 2
            // puts the divider at 550. On a later switch the real width is halved.
            area_->paned->set_position((get_width() > 0 ? get_width() : width) / 2);
            area_->box.append(*area_->paned);
            area_->code->focusText();
            break;
        }
    }
    // The editor has its colours and fonts by now, but in split mode this is the call that gives
    // the new preview its text.
    applyAppearance();
}

// Reads the settings afresh on each call, so one function serves the settings' notices, a change
// of mode and a save under a new path.
void DocumentWindow::applyAppearance() {
    const Palette palette = EditorValues::palette(stores_.settings);
    const FontSettings fonts = EditorValues::fonts(stores_.settings);
    // GTK's settings object is shared, so this switches the dark variant for all windows of the
    // program.
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = palette.dark;
    if (lock_) lock_->setPalette(palette);

    // The provider applies to the whole display, so each rule starts with this window's own name,
    // as in "#tolva-document-1 headerbar". Loading replaces the rules of the call before.
    const std::string id = "#" + cssName_;
    css_->load_from_data(id + "{background-color:" + palette.bg + ";color:" + palette.fg + ";}" +
                         id + " headerbar{background:none;background-color:" + palette.bg +
                         ";color:" + palette.fg + ";box-shadow:none;border-bottom:1px solid " +
                         palette.rule + ";}" + id + " overlay{background-color:" + palette.bg +
                         ";}");
    if (area_->live) {
        area_->live->setPalette(palette);
        area_->live->setFonts(fonts);
    }
    if (area_->code) {
        area_->code->setPalette(palette);
        area_->code->setFonts(fonts);
    }
    if (area_->preview) {
        area_->preview->update(document_.text(),
                               EditorValues::baseDir(document_.file(), Glib::get_home_dir()),
                               EditorValues::previewCSS(palette, fonts), palette.bg);
    }
}

// Runs after document_ has taken the new text, because the title, the draft and the preview are
// all derived from it.
void DocumentWindow::textChanged() {
    updateTitle();
    scheduleDraft();
    if (area_->preview) {
        const Palette palette = EditorValues::palette(stores_.settings);
        area_->preview->update(
            document_.text(), EditorValues::baseDir(document_.file(), Glib::get_home_dir()),
            EditorValues::previewCSS(palette, EditorValues::fonts(stores_.settings)), palette.bg);
    }
}

void DocumentWindow::updateTitle() { set_title(document_.title()); }

// A modified document's text goes into its draft at most a second after the edit, however
// fast the typing; an unmodified one has no draft.
void DocumentWindow::scheduleDraft() {
    // Reached for instance when an edit brings the document back to an unmodified state; a draft
    // left behind would then hold outdated text.
    if (!document_.isModified()) {
        dropDraft();
        return;
    }
    // A running timer is not restarted, or steady typing would put off the write for ever. Edits
    // at 0 ms and 900 ms both go into the write at 1000 ms.
    if (draftTimer_.connected()) return;
    draftTimer_ = Glib::signal_timeout().connect(
        [this] {
            writeDraft();
            // Ends the timeout after one run; the next edit starts a new one.
            return false;
        },
        1000);
}

void DocumentWindow::writeDraft() {
    draftTimer_.disconnect();
    // Once the window is closing, its draft may have been dropped on purpose, and a late write
    // would bring it back.
    if (closed_ || !document_.isModified()) return;
    try {
        stores_.drafts.write({draftId_, document_.file(), modeRaw_, document_.text()});
        // Set only after the write has succeeded, so dropDraft doesn't try to remove a draft that
        // was never stored.
        draftWritten_ = true;
    } catch (const std::exception&) {
        // A state folder that cannot be written only costs the crash protection.
    }
}

// Stops the timer first, so a pending write can't recreate the draft that is being removed. Safe
// to call again: without a written draft it stops there.
void DocumentWindow::dropDraft() {
    draftTimer_.disconnect();
    if (!draftWritten_) return;
    stores_.drafts.remove(draftId_);
    draftWritten_ = false;
}

void DocumentWindow::save(std::function<void(bool)> done) {
    // An empty callback becomes one that does nothing, so the later steps can call it without a
    // test.
    if (!done) done = [](bool) {};
    if (!document_.file()) {
        saveAs(std::move(done));
        return;
    }
    if (document_.checkBeforeSave() == DocumentState::SaveCheck::askOverwrite) {
        // The question may outlast the window. The weak pointer expires when alive_ is destroyed
        // with the window, and the callback then returns without touching the window or calling
        // done.
        Dialogs::askOverwrite(*this, document_.displayName(),
                              [this, alive = std::weak_ptr<int>(alive_), done](bool overwrite) {
                                  if (alive.expired()) return;
                                  if (!overwrite) {
                                      done(false);
                                      return;
                                  }
                                  writeTo(document_.file(), done);
                              });
        return;
    }
    writeTo(document_.file(), std::move(done));
}

void DocumentWindow::saveAs(std::function<void(bool)> done) {
    if (!done) done = [](bool) {};
    FileRequest request;
    request.title = _("Save As");
    // An untitled document is proposed as "Untitled.md", with the first part translated; a
    // document with a file keeps its name.
    request.proposedName =
        document_.file() ? document_.displayName() : _("Untitled") + std::string(".md");
    request.folder = EditorValues::baseDir(document_.file(), Glib::get_home_dir());
    request.filterName = _("Markdown");
    request.filterType = "text/markdown";
    FileChooser& chooser = fileChooser();
    auto answer = [this, alive = std::weak_ptr<int>(alive_),
                   done](std::optional<std::filesystem::path> file) {
        if (alive.expired()) return;
        if (!file) {
            done(false);
            return;
        }
        writeTo(std::move(file), done);
    };
    if (chooser) {
        chooser(*this, request, std::move(answer));
    } else {
        chooseWithDesktop(*this, request, std::move(answer));
    }
}

// The last step of save and saveAs. The file must be set, since value() throws on an empty one;
// the callers check that beforehand. A failed write shows its message, reports false and leaves
// the draft in place.
void DocumentWindow::writeTo(std::optional<std::filesystem::path> file,
                             std::function<void(bool)> done) {
    // Compared before the document saves, because saving changes the path it is compared with. An
    // untitled document has no file, so its first save counts as a move.
    const bool moved = file != document_.file();
    try {
        document_.saveAs(file.value());
    } catch (const MarkdownDocument::Error& error) {
        Dialogs::showError(this, _("The document could not be saved"), error.what());
        done(false);
        return;
    }
    // Only now is the text on disk, so only now can the draft go.
    dropDraft();
    updateTitle();
    stores_.session.setMode(*document_.file(), modeRaw_);
    if (moved) {
        fileChanged_.emit();
        applyAppearance();  // the preview's folder follows the file
    }
    // Comes last because done may close the window, by which time the title, the stored mode and
    // the listeners should be up to date.
    done(true);
}

bool DocumentWindow::onCloseRequest() {
    // After closed_ is set, further close requests are swallowed and the closing steps don't start
    // a second time from here.
    if (!closed_) requestClose();
    return true;  // the window goes through requestClose, which destroys it
}

void DocumentWindow::requestClose(std::function<void(bool)> done) {
    if (!done) done = [](bool) {};
    if (CloseFlow::onRequest(document_.isModified()) == CloseFlow::Step::close) {
        closeNow(done);
        return;
    }
    // Brings the window forward, so the question appears with the document it is about.
    present();
    Dialogs::askToSave(*this, document_.displayName(),
                       [this, alive = std::weak_ptr<int>(alive_), done](CloseFlow::Answer answer) {
                           if (alive.expired()) return;
                           // Saving may ask further questions before it reports, so the token is
                           // tested a second time. A step other than close leaves the window open
                           // and reports false.
                           auto afterSave = [this, alive, done](bool saved) {
                               if (alive.expired()) return;
                               if (CloseFlow::afterSave(saved) == CloseFlow::Step::close) {
                                   closeNow(done);
                               } else {
                                   done(false);
                               }
                           };
                           switch (CloseFlow::onAnswer(answer, !document_.file())) {
                               case CloseFlow::Step::save:
                                   save(afterSave);
                                   break;
                               case CloseFlow::Step::saveAs:
                                   saveAs(afterSave);
                                   break;
                               case CloseFlow::Step::discard:
                                   // The user gave the text up, so its draft must not stay in the
                                   // store after the window has gone.
                                   dropDraft();
                                   closeNow(done);
                                   break;
                               default:
                                   done(false);
                                   break;
                           }
                       });
}

void DocumentWindow::closeNow(const std::function<void(bool)>& done) {
    // Set before the signal goes out, so its listeners already see isClosed() as true and no draft
    // is written from here on.
    closed_ = true;
    draftTimer_.disconnect();
    closing_.emit();
    // The reference may point into a callback that is let go while the window closes; the copy
    // stays valid until it is called.
    auto report = done;
    // Destroyed from the main loop, after whatever handler asked for the close has returned.
    Glib::signal_idle().connect_once([this] { destroy(); });
    // The window disappears at once but still exists while the report runs, since its destruction
    // waits for the main loop.
    hide();
    if (report) report(true);
}

void DocumentWindow::exportDocument(EditorValues::ExportKind kind) {
    // Nothing of a locked window's text may leave it.
    if (AppLock::shared().isLocked()) return;
    const bool pdf = kind == EditorValues::ExportKind::pdf;
    FileRequest request;
    request.title = pdf ? _("Export as PDF") : _("Export as HTML");
    request.proposedName = EditorValues::proposedExportName(document_.file(), kind);
    request.folder = EditorValues::baseDir(document_.file(), Glib::get_home_dir());
    request.filterName = pdf ? _("PDF") : _("HTML");
    request.filterType = pdf ? "application/pdf" : "text/html";
    auto answer = [this, alive = std::weak_ptr<int>(alive_),
                   kind](std::optional<std::filesystem::path> file) {
        // A cancelled chooser ends the export silently, without an error message.
        if (alive.expired() || !file) return;
        runExport(kind, std::move(*file));
    };
    // The condition tests whether the function is set, not the reference, so an empty one leads to
    // the desktop's chooser.
    if (FileChooser& chooser = fileChooser()) {
        chooser(*this, request, std::move(answer));
    } else {
        chooseWithDesktop(*this, request, std::move(answer));
    }
}

// The export works on what the window showed when the file was chosen; later edits do not
// reach it. Several exports may run at once, each with its own error message. An export
// finishes even when its window closes meanwhile (the application keeps running for it); its
// failure then shows on its own.
void DocumentWindow::runExport(EditorValues::ExportKind kind, std::filesystem::path target) {
    // Pairs the application's hold with its release. The callbacks below share one Hold, so the
    // application is released when the last of them is gone, whether the export worked or failed.
    // A window without an application gives a null pointer, which is skipped.
    struct Hold {
        Glib::RefPtr<Gtk::Application> application;
        explicit Hold(Glib::RefPtr<Gtk::Application> app) : application(std::move(app)) {
            if (application) application->hold();
        }
        ~Hold() {
            if (application) application->release();
        }
    };
    // Taken while the window certainly exists, because by the time the export ends there may be no
    // window left to ask for its application.
    auto hold = std::make_shared<Hold>(get_application());
    std::string text = document_.text();
    std::filesystem::path baseDir = EditorValues::baseDir(document_.file(), Glib::get_home_dir());
    const FontSettings fonts = EditorValues::fonts(stores_.settings);
    // Captures the window's bare pointer but uses it only while the token lives. After that the
    // message gets no parent and belongs to the held application.
    auto fail = [this, alive = std::weak_ptr<int>(alive_), hold](const std::string& message) {
        if (alive.expired()) {
            Dialogs::showError(nullptr, _("Export failed"), message, hold->application.get());
        } else {
            showExportError(message);
        }
    };
    if (kind == EditorValues::ExportKind::html) {
        std::string css = EditorValues::exportCSS(EditorValues::palette(stores_.settings), fonts);
        // Hands the page from the first function, which renders it, to the second, which writes it
        // to the target; shared ownership keeps it alive for both.
        auto page = std::make_shared<std::string>();
        BackgroundTask::run(
            [page, text = std::move(text), baseDir = std::move(baseDir), css = std::move(css)](
                std::stop_token stop) { *page = HTMLPage::render(text, baseDir, css, stop); },
            [page, target, fail, hold] {
                // A failed write is reported with the file's name, the name of its folder without
                // the path above it, and the system's reason.
                try {
                    AtomicFile::write(target, *page);
                } catch (const std::system_error& error) {
                    fail(Glib::ustring::compose(
                        _("The file \u201C%1\u201D couldn\u2019t be saved in the folder "
                          "\u201C%2\u201D: %3."),
                        target.filename().string(), target.parent_path().filename().string(),
                        error.code().message()));
                }
            });
        return;
    }
    PdfExporter::exportPdf(std::move(text), std::move(baseDir),
                           EditorValues::paper(stores_.settings.paper()), fonts, std::move(target),
                           [fail, hold](std::optional<std::string> error) {
                               // No value means that the export succeeded, and then nothing is
                               // shown.
                               if (error) fail(*error);
                           });
}

void DocumentWindow::showExportError(const std::string& message) {
    Dialogs::showError(this, _("Export failed"), message);
}

}  // namespace tolva
