#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "App/Editing/AppTheme.hpp"

namespace tolva {

// One theme card of the settings window: a button without chrome showing a rounded card in
// the theme's background with dots of its text, accent, code and muted colours, and the
// theme's name under it. The selected card is outlined in the desktop's accent colour (2 px),
// the others faintly (1 px); the name is bold on the selected one.
class ThemeSwatch : public Gtk::Button {
  public:
    static constexpr int cardWidth = 96;
    static constexpr int cardHeight = 44;

    explicit ThemeSwatch(AppTheme theme);

    AppTheme theme() const { return theme_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);

    Gtk::DrawingArea& card() { return card_; }
    Gtk::Label& caption() { return caption_; }

  private:
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

    AppTheme theme_;
    bool selected_ = false;
    Gtk::Box box_{Gtk::Orientation::VERTICAL, 6};
    Gtk::DrawingArea card_;
    Gtk::Label caption_;
};

}  // namespace tolva
