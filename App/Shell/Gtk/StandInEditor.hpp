#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <string>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/Palette.hpp"

namespace tolva {

// A plain text view with the editors' members, shown in an editor's place until that editor
// is built into the program.
class StandInEditor : public Gtk::ScrolledWindow {
  public:
    StandInEditor();

    void setText(const std::string& utf8);
    std::string text() const;
    sigc::signal<void()>& signalTextChanged() { return changed_; }
    void setPalette(const Palette&) {}
    void setFonts(const FontSettings&) {}
    void focusText() { view_.grab_focus(); }
    Glib::RefPtr<Gtk::Adjustment> verticalAdjustment() { return get_vadjustment(); }

  private:
    Gtk::TextView view_;
    sigc::signal<void()> changed_;
    bool settingText_ = false;
};

}  // namespace tolva
