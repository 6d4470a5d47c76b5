/*
 * Runs the program's life from start-up to quit and keeps the stored session in step with the open
 * windows. GIO's activate and open requests both end in launch, which turns a LaunchPlan into
 * windows; the menu commands reach the same addWindow through newDocument and openFile. Each
 * window added, renamed or closed leads to recordSession, except while quitting_ is set. Quitting
 * closes one window per main loop turn and is called off as soon as one of them stays open.
 */
#include "App/Shell/Gtk/TolvaMdApplication.hpp"

#include <giomm/file.h>
#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <list>

#include "App/Shell/AppLock.hpp"
#include "App/Shell/DefaultApp.hpp"
#include "App/Shell/Gtk/BackgroundTask.hpp"
#include "App/Shell/Gtk/Dialogs.hpp"
#include "App/Shell/Gtk/DocumentWindow.hpp"
#include "App/Shell/Gtk/LockWindowGuard.hpp"
#include "App/Shell/Gtk/SettingsWindow.hpp"
#include "App/Shell/LaunchTasks.hpp"
#include "App/Shell/SessionStore.hpp"
#include "App/Shell/Settings.hpp"
#include "Platform/Localization.hpp"
#include "Platform/LogindNotices.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/Pam/PamAuthenticator.hpp"

namespace tolva {

namespace {

struct Accelerator {
    const char* action;
    const char* keys;
};
// The prefix decides where GTK looks an action up: the app names are added in on_startup, the win
// names belong to the active window.
constexpr Accelerator accelerators[] = {
    {"app.new", "<Control>n"},
    {"app.open", "<Control>o"},
    {"app.quit", "<Control>q"},
    {"app.lock-now", "<Control><Shift>l"},
    {"app.preferences", "<Control>comma"},
    {"win.save", "<Control>s"},
    {"win.save-as", "<Control><Shift>s"},
    {"win.close", "<Control>w"},
    {"win.toggle-markdown", "<Control>slash"},
    {"win.toggle-split", "<Control><Alt>slash"},
};

// The launch's desktop side: GIO's default-application table and GTK's dark preference.
struct LaunchDesktop : LaunchTasks::Desktop {
    Settings& settings;
    explicit LaunchDesktop(Settings& s) : settings(s) {}
    void claimDefaultApp() override { DefaultApp::claimOnFirstLaunch(settings); }
    void setDarkAppearance(bool dark) override {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
    }
};

}  // namespace

// HANDLES_OPEN makes GIO deliver file arguments to on_open; without it they would not be accepted.
// The three stores are held by reference and must outlive the application.
TolvaMdApplication::TolvaMdApplication(Settings& settings, SessionStore& session,
                                       DraftStore& drafts)
    : Gtk::Application(applicationId, Gio::Application::Flags::HANDLES_OPEN),
      settings_(settings),
      session_(session),
      drafts_(drafts) {}

Glib::RefPtr<TolvaMdApplication> TolvaMdApplication::create() {
    // Static because the application keeps only a reference to the store and lives on after this
    // function returns.
    static DraftStore drafts(DraftStore::defaultFolder());
    return create(Settings::standard(), SessionStore::standard(), drafts);
}

Glib::RefPtr<TolvaMdApplication> TolvaMdApplication::create(Settings& settings,
                                                            SessionStore& session,
                                                            DraftStore& drafts) {
    return Glib::make_refptr_for_instance<TolvaMdApplication>(
        new TolvaMdApplication(settings, session, drafts));
}

void TolvaMdApplication::on_startup() {
    // The base class sets GTK up here, so it has to run before anything below touches settings,
    // windows or actions.
    Gtk::Application::on_startup();
    settings_.setExecutor(MainLoop::invoke);
    // Launch work, in this order: the privacy lock (its input filter on every window, the
    // inactivity timer reading this program's settings, the sleep and session notices), the
    // one-time default-application claim, and the appearance of the stored theme.
    LaunchDesktop desktop{settings_};
    // The desktop object is a local that is used only during this call. The lockMinutes function
    // may be called long afterwards, so it captures the settings themselves, and it asks them each
    // time instead of keeping a number.
    LaunchTasks::run(
        AppLock::shared(),
        [&settings = settings_] {
            AppLock::Services lockServices;
            lockServices.windows = std::make_unique<LockWindowGuard>();
            lockServices.notices = std::make_unique<LogindNotices>();
            lockServices.authenticator = std::make_unique<PamAuthenticator>();
            lockServices.lockMinutes = [&settings] { return settings.lockMinutes(); };
            return lockServices;
        },
        desktop, settings_);
    // Always enabled, also while locked and with no window open.
    add_action("lock-now", [] { AppLock::shared().lock(); });
    add_action("preferences", [this] { showSettings(); });
    add_action("new", [this] { newDocument().present(); });
    add_action("open", [this] { chooseFilesToOpen(); });
    add_action("quit", [this] { quitAll(); });
    for (const Accelerator& accelerator : accelerators) {
        set_accel_for_action(accelerator.action, accelerator.keys);
    }
}

void TolvaMdApplication::on_activate() { launch({}); }

void TolvaMdApplication::on_open(const type_vec_files& files, const Glib::ustring&) {
    std::vector<std::filesystem::path> paths;
    for (const auto& file : files) {
        const std::string path = file->get_path();
        if (path.empty()) {
            Dialogs::showError(
                nullptr, _("The file could not be opened"),
                Glib::ustring::compose(_("\u201C%1\u201D is not a local file."), file->get_uri()),
                this);
            continue;
        }
        paths.emplace_back(path);
    }
    // When none of the requested files is local, launch must not run: an empty list would count as
    // a plain start and open or raise windows nobody asked for. launched_ also stays as it was, so
    // a later request can still be the first.
    if (paths.empty() && !files.empty()) return;
    launch(paths);
}

void TolvaMdApplication::on_shutdown() {
    // Background work is waited for before the base class shuts the application down.
    BackgroundTask::joinAll();
    Gtk::Application::on_shutdown();
}

void TolvaMdApplication::launch(const std::vector<std::filesystem::path>& files) {
    // Read before the flag is raised, since the rest of the function depends on whether this is
    // the first request.
    const bool first = !launched_;
    launched_ = true;
    if (!first && files.empty()) {
        // A plain start while running brings the program forward.
        std::vector<DocumentWindow*> windows = documentWindows();
        if (windows.empty()) {
            newDocument().present();
        } else {
            windows.back()->present();
        }
        return;
    }

    // Only the first request gets the session and the drafts. Later ones pass empty lists, so that
    // windows already restored are not planned a second time.
    const std::vector<LaunchPlan::Window> plan = LaunchPlan::windows(
        files, first, first ? session_.openWindows() : std::vector<SessionStore::Window>{},
        first ? drafts_.all() : std::vector<DraftStore::Draft>{},
        [this](const std::filesystem::path& file) { return session_.mode(file); });

    bool opened = false;
    for (const LaunchPlan::Window& window : plan) {
        // A file that is already open has its window raised instead of getting a second one. An
        // entry with a draft skips this check, because raising the existing window would leave the
        // draft's text unshown.
        if (window.file && !window.draft) {
            if (DocumentWindow* existing = findWindow(*window.file)) {
                existing->present();
                opened = true;
                continue;
            }
        }
        DocumentState document = DocumentState::untitled();
        // Tested before the file, because an entry may have both, and the draft's text is the one
        // to show.
        if (window.draft) {
            document = DocumentState::restored(window.file, window.draft->text);
        } else if (window.file) {
            try {
                document = DocumentState::open(*window.file);
            } catch (const MarkdownDocument::Error& error) {
                // A window of the last session whose file has gone is left out quietly; a
                // file the user asked for is reported.
                const bool asked =
                    std::find(files.begin(), files.end(), *window.file) != files.end();
                // The plan keeps the paths as they were requested, so the exact comparison finds
                // them. The loop goes on either way: one unreadable file does not hold back the
                // others.
                if (asked) {
                    std::vector<DocumentWindow*> windows = documentWindows();
                    Dialogs::showError(windows.empty() ? nullptr : windows.back(),
                                       _("The file could not be opened"), error.what(), this);
                }
                continue;
            }
        }
        addWindow(window, std::move(document)).present();
        opened = true;
    }
    // Reached with nothing opened when, say, every file of the last session is gone; a plain start
    // then still shows a window. After a request for named files the error message stands alone.
    if (!opened && files.empty()) newDocument().present();
}

// The window is created and registered but not shown; callers present it themselves.
DocumentWindow& TolvaMdApplication::newDocument() {
    return addWindow({std::nullopt, std::nullopt, "write"}, DocumentState::untitled());
}

DocumentWindow* TolvaMdApplication::openFile(const std::filesystem::path& file) {
    // Returning the existing window keeps one file from being edited in two windows with diverging
    // text.
    if (DocumentWindow* existing = findWindow(file)) return existing;
    try {
        DocumentState document = DocumentState::open(file);
        return &addWindow({file, std::nullopt, session_.mode(file).value_or("write")},
                          std::move(document));
    } catch (const MarkdownDocument::Error& error) {
        std::vector<DocumentWindow*> windows = documentWindows();
        Dialogs::showError(windows.empty() ? nullptr : windows.back(),
                           _("The file could not be opened"), error.what(), this);
        return nullptr;
    }
}

DocumentWindow& TolvaMdApplication::addWindow(const LaunchPlan::Window& plan,
                                              DocumentState document) {
    auto* window = Gtk::make_managed<DocumentWindow>(
        std::move(document), plan.mode, DocumentWindow::Stores{settings_, session_, drafts_},
        plan.draft ? std::optional<std::string>(plan.draft->id) : std::nullopt);
    add_window(*window);
    window->signalFileChanged().connect([this] { recordSession(); });
    // The record is put off to an idle turn so that it is taken after the closing signal has been
    // handled, not in the middle of it. During a quit none is scheduled.
    window->signalClosing().connect([this] {
        if (!quitting_) Glib::signal_idle().connect_once([this] { recordSession(); });
    });
    recordSession();
    return *window;
}

// The cast leaves out the settings window, which is registered with the application too, and
// isClosed leaves out windows that are closed but still listed. After the reversal the window GTK
// listed first is at the back, which is where callers look for a window to raise or to attach a
// dialog to.
std::vector<DocumentWindow*> TolvaMdApplication::documentWindows() {
    std::vector<DocumentWindow*> windows;
    for (Gtk::Window* window : get_windows()) {
        auto* document = dynamic_cast<DocumentWindow*>(window);
        if (document && !document->isClosed()) windows.push_back(document);
    }
    // GTK lists the most recently focused window first; keep the order of opening instead.
    std::reverse(windows.begin(), windows.end());
    return windows;
}

SettingsWindow& TolvaMdApplication::showSettings() {
    if (!settingsWindow_) {
        settingsWindow_ =
            Gtk::make_managed<SettingsWindow>(settings_, SettingsWindow::runningPrefix());
        // Clearing the pointer lets the next call build a new window instead of presenting a
        // destroyed one.
        settingsWindow_->signal_destroy().connect([this] { settingsWindow_ = nullptr; });
        add_window(*settingsWindow_);
    }
    settingsWindow_->present();
    return *settingsWindow_;
}

DocumentWindow* TolvaMdApplication::findWindow(const std::filesystem::path& file) {
    for (DocumentWindow* window : documentWindows()) {
        const auto& own = window->document().file();
        if (!own) continue;
        // With an error code, equivalent returns false instead of throwing when a file does not
        // exist, and the search goes on. The textual comparison matches /a/./b.md with /a/b.md
        // even when neither exists; equivalent adds links to the same file.
        std::error_code error;
        if (own->lexically_normal() == file.lexically_normal() ||
            std::filesystem::equivalent(*own, file, error)) {
            return window;
        }
    }
    return nullptr;
}

// The titled windows now open, each with its mode: what a plain start reopens. While a quit
// closes the windows one by one the record stays as it was when the quit began.
void TolvaMdApplication::recordSession() {
    if (quitting_) return;
    std::vector<SessionStore::Window> open;
    for (DocumentWindow* window : documentWindows()) {
        if (window->document().file())
            open.push_back({*window->document().file(), window->modeRaw()});
    }
    session_.setOpenWindows(std::move(open));
}

void TolvaMdApplication::quitAll() {
    if (quitting_) return;
    // Has to come before the flag is raised, because recordSession does nothing once quitting_ is
    // set.
    recordSession();
    quitting_ = true;
    quitNext();
}

// Each step asks for the list again, so windows closed since the last step drop out of it. The
// next step runs from an idle callback, not from inside the close callback of the window just
// closed.
void TolvaMdApplication::quitNext() {
    std::vector<DocumentWindow*> windows = documentWindows();
    if (windows.empty()) {
        quit();
        return;
    }
    windows.front()->requestClose([this](bool closed) {
        if (closed) {
            Glib::signal_idle().connect_once([this] { quitNext(); });
        } else {
            // One window stays open: the quit ends here, and the record follows what is open.
            quitting_ = false;
            // Works only because the flag was lowered first.
            recordSession();
        }
    });
}

void TolvaMdApplication::chooseFilesToOpen() {
    // Holds a reference to each chooser on screen. GTK does not own a native chooser, so it would
    // be gone when this function returns.
    static std::list<Glib::RefPtr<Gtk::FileChooserNative>> open;
    std::vector<DocumentWindow*> windows = documentWindows();
    auto chooser = Gtk::FileChooserNative::create(_("Open"), Gtk::FileChooser::Action::OPEN,
                                                  _("_Open"), _("_Cancel"));
    if (!windows.empty()) chooser->set_transient_for(*windows.back());
    chooser->set_modal(true);
    chooser->set_select_multiple(true);
    auto markdown = Gtk::FileFilter::create();
    markdown->set_name(_("Markdown and text files"));
    markdown->add_mime_type("text/markdown");
    markdown->add_mime_type("text/x-markdown");
    markdown->add_mime_type("text/plain");
    chooser->add_filter(markdown);
    auto all = Gtk::FileFilter::create();
    all->set_name(_("All files"));
    all->add_pattern("*");
    chooser->add_filter(all);
    // List iterators stay valid while other entries come and go, so the handler can keep this one
    // even with several choosers open.
    auto entry = open.insert(open.end(), chooser);
    chooser->signal_response().connect([this, entry](int response) {
        Glib::RefPtr<Gtk::FileChooserNative> self = *entry;
        std::vector<std::filesystem::path> files;
        if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
            // Read through the C interface: the list holds GFile objects of types that the
            // C++ binding does not wrap as Gio::File.
            GListModel* list = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(self->gobj()));
            for (guint i = 0; list && i < g_list_model_get_n_items(list); ++i) {
                auto* file = static_cast<GFile*>(g_list_model_get_item(list, i));
                // The path is null for a file without a local one, which is then skipped. The
                // path, each item and the list are all owned by this code and released here.
                if (char* path = g_file_get_path(file)) {
                    files.emplace_back(path);
                    g_free(path);
                }
                g_object_unref(file);
            }
            if (list) g_object_unref(list);
        }
        self->hide();
        // Erasing is deferred because it can drop the last lasting reference to the chooser, whose
        // response signal is still being emitted.
        Glib::signal_idle().connect_once([entry] { open.erase(entry); });
        for (const auto& file : files) {
            if (DocumentWindow* window = openFile(file)) window->present();
        }
    });
    chooser->show();
}

}  // namespace tolva
