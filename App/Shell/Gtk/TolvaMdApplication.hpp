#pragma once

#include <gtkmm/application.h>

#include <filesystem>
#include <vector>

#include "App/Shell/DocumentState.hpp"
#include "App/Shell/DraftStore.hpp"
#include "App/Shell/LaunchPlan.hpp"

namespace tolva {

class DocumentWindow;
class SessionStore;
class SettingsWindow;
class Settings;

// The program: one instance per session (a second start hands its files to the running one
// and exits), one window per open document, the application's commands as actions with
// their accelerators, and the windows and drafts a launch brings back.
class TolvaMdApplication : public Gtk::Application {
  public:
    static constexpr const char* applicationId = "org.tolvamd.TolvaMd";

    static Glib::RefPtr<TolvaMdApplication> create();
    static Glib::RefPtr<TolvaMdApplication> create(Settings& settings, SessionStore& session,
                                                   DraftStore& drafts);

    // Opens the windows of a launch request (see LaunchPlan): files from the command line or
    // the desktop, none for a plain start.
    void launch(const std::vector<std::filesystem::path>& files);
    // A new untitled window.
    DocumentWindow& newDocument();
    // The window of a file, opened when needed; none when the file cannot be read (an error
    // names it).
    DocumentWindow* openFile(const std::filesystem::path& file);
    // Closes every window in turn (each may ask about unsaved changes) and quits, unless one
    // of them stays open.
    void quitAll();

    std::vector<DocumentWindow*> documentWindows();
    // The one settings window, opened when needed and brought forward.
    SettingsWindow& showSettings();
    // The settings window while it is open.
    SettingsWindow* settingsWindow() { return settingsWindow_; }

  protected:
    TolvaMdApplication(Settings& settings, SessionStore& session, DraftStore& drafts);
    void on_startup() override;
    void on_activate() override;
    void on_open(const type_vec_files& files, const Glib::ustring& hint) override;
    void on_shutdown() override;

  private:
    DocumentWindow& addWindow(const LaunchPlan::Window& plan, DocumentState document);
    DocumentWindow* findWindow(const std::filesystem::path& file);
    void recordSession();
    void quitNext();
    void chooseFilesToOpen();

    Settings& settings_;
    SessionStore& session_;
    DraftStore& drafts_;
    SettingsWindow* settingsWindow_ = nullptr;
    bool launched_ = false;
    bool quitting_ = false;
};

}  // namespace tolva
