#pragma once

#include <gtkmm/textview.h>

namespace tolva {

// The code editor's text view: it keeps a text column of about 760 points centred in the view
// (at least 28 points of margin left and right) and leaves 32 points above and below the text.
class CenteredTextView : public Gtk::TextView {
  public:
    CenteredTextView();

  protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;
};

}  // namespace tolva
