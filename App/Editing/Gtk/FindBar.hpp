#pragma once

#include <gtkmm/searchbar.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/textview.h>

namespace tolva {

// The find bar above an editor: Ctrl+F (on the widget given to `attach`) shows it; typing
// finds incrementally, ignoring case; Enter or Ctrl+G goes to the next match, Shift+Enter or
// Ctrl+Shift+G to the previous one, both wrapping around; Escape closes it and gives the
// focus back to the text. A match is selected in the text view (its caret moves there, which
// reveals hidden markup in the live editor) and scrolled into view.
class FindBar : public Gtk::SearchBar {
  public:
    explicit FindBar(Gtk::TextView& view);

    // Installs Ctrl+F on `scope` (an editor containing this bar and the view).
    void attach(Gtk::Widget& scope);

    void open();
    void close();
    bool isOpen() const { return get_search_mode(); }
    Gtk::SearchEntry& entry() { return entry_; }

    // Selects the next (or previous) match of the entry's text after (before) the selection;
    // false when there is none.
    bool find(bool backwards);

  private:
    // Selects the first match at or after the start of the selection, for typing.
    void findFromSelectionStart();
    bool select(const Gtk::TextIter& from, bool backwards);

    Gtk::TextView& view_;
    Gtk::SearchEntry entry_;
};

}  // namespace tolva
