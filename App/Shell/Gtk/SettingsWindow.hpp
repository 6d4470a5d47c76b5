#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Editing/AppTheme.hpp"
#include "App/Shell/DefaultApp.hpp"
#include "App/Shell/Settings.hpp"
#include "App/Shell/UpdateChecker.hpp"

namespace tolva {

class ThemeSwatch;

// The settings window: seven sections in a fixed 540 x 680 window (About, Default App, Theme,
// Font, Privacy, Export, Command Line). It is the one place where the user changes the theme,
// the fonts and size, the lock period and the PDF paper; every control writes its setting at
// once and every open window follows the store. It also runs the release check, claims the
// default-application role on request, locks on request and copies the command that links
// the command-line tool. What it shows is worked out by SettingsForm.
class SettingsWindow : public Gtk::ApplicationWindow {
  public:
    // `prefix` is the installation prefix of the running program (for the tool's path);
    // `updates` the release check to run, by default the real one on the main loop.
    SettingsWindow(Settings& settings, std::filesystem::path prefix,
                   std::unique_ptr<UpdateChecker> updates = {});
    ~SettingsWindow() override;

    // The prefix of the running executable.
    static std::filesystem::path runningPrefix();

    // Each time the window is shown the application's appearance follows the stored theme
    // again and the default-application row is read afresh.

    // The controls, for tests.
    std::vector<ThemeSwatch*> swatches();
    Gtk::DropDown& textPicker() { return textPicker_; }
    Gtk::DropDown& codePicker() { return codePicker_; }
    Gtk::Scale& sizeSlider() { return sizeSlider_; }
    Gtk::Label& sizeLabel() { return sizeLabel_; }
    Gtk::Label& sampleText() { return sampleText_; }
    Gtk::Label& sampleCode() { return sampleCode_; }
    Gtk::DropDown& lockPicker() { return lockPicker_; }
    Gtk::Button& lockButton() { return lockButton_; }
    Gtk::ToggleButton& paperButton(std::size_t index) { return *paperButtons_.at(index); }
    Gtk::Button& checkButton() { return checkButton_; }
    Gtk::Label& statusLabel() { return statusLabel_; }
    Gtk::Spinner& statusSpinner() { return statusSpinner_; }
    Gtk::Button& downloadButton() { return downloadButton_; }
    Gtk::Button& notesButton() { return notesButton_; }
    Gtk::Button& makeDefaultButton() { return makeDefaultButton_; }
    Gtk::Label& defaultAppLabel() { return defaultAppLabel_; }
    Gtk::Button& copyButton() { return copyButton_; }
    const std::string& installCommand() const { return installCommand_; }

  private:
    Gtk::Widget& buildAbout();
    Gtk::Widget& buildDefaultApp();
    Gtk::Widget& buildTheme();
    Gtk::Widget& buildFont();
    Gtk::Widget& buildPrivacy();
    Gtk::Widget& buildExport();
    Gtk::Widget& buildCommandLine();

    void chooseTheme(AppTheme theme);
    void makeDefault();
    void copyCommand();
    // Mirror the store and the row states onto the controls.
    void refresh();
    void refreshStatus();
    void refreshDefaultApp();
    void applyAppearance();

    Settings& settings_;
    std::string installCommand_;
    std::unique_ptr<UpdateChecker> updates_;
    std::optional<DefaultApp::Application> defaultApp_;
    std::optional<std::string> defaultError_;
    bool copied_ = false;
    // Set while refresh() moves the controls, so that they do not write back.
    bool refreshing_ = false;

    Gtk::Box content_{Gtk::Orientation::VERTICAL, 18};
    std::vector<ThemeSwatch*> swatches_;

    Gtk::Box statusBox_{Gtk::Orientation::VERTICAL, 6};
    Gtk::Box releaseLinks_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Image statusIcon_;
    Gtk::Spinner statusSpinner_;
    Gtk::Label statusLabel_;
    Gtk::Button downloadButton_;
    Gtk::Button notesButton_;
    Gtk::Button checkButton_;

    Gtk::Label defaultAppLabel_;
    Gtk::Label defaultErrorLabel_;
    Gtk::Button makeDefaultButton_;

    Gtk::DropDown textPicker_;
    Gtk::DropDown codePicker_;
    Gtk::Scale sizeSlider_;
    Gtk::Label sizeLabel_;
    Gtk::Box sample_{Gtk::Orientation::VERTICAL, 6};
    Gtk::Label sampleText_;
    Gtk::Label sampleCode_;

    Gtk::DropDown lockPicker_;
    Gtk::Button lockButton_;
    std::vector<std::unique_ptr<Gtk::ToggleButton>> paperButtons_;

    Gtk::Label commandLabel_;
    Gtk::Button copyButton_;

    Glib::RefPtr<Gdk::Display> display_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    std::vector<Settings::Subscription> watches_;
};

}  // namespace tolva
