#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <string>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/Gtk/FindBar.hpp"
#include "App/Editing/Gtk/LiveTextView.hpp"
#include "App/Editing/Palette.hpp"

namespace tolva {

// The live editor as a document window uses it: the find bar above a vertically scrolling
// LiveTextView. Every edit the user makes is reported with the text already updated; a text
// set from outside replaces the whole text.
class LiveEditor : public Gtk::Box {
  public:
    // With the first light theme's palette and the default fonts until told otherwise.
    LiveEditor();
    explicit LiveEditor(const Palette& palette, const FontSettings& fonts = FontSettings{
                                                    TextFont::geist, CodeFont::geistMono, 16});

    // Replaces the whole text; not undoable; no signal.
    void setText(const std::string& utf8);
    // The current text, UTF-8.
    std::string text() const;
    // After every user edit (text() already updated).
    sigc::signal<void()>& signalTextChanged() { return view_.signalTextChanged(); }
    // Each restyles only when the value differs.
    void setPalette(const Palette& palette) { view_.setPalette(palette); }
    void setFonts(const FontSettings& fonts) { view_.setFonts(fonts); }
    // Keyboard focus into the text.
    void focusText() { view_.grab_focus(); }

    LiveTextView& textView() { return view_; }
    FindBar& findBar() { return find_; }
    Gtk::ScrolledWindow& scroller() { return scroller_; }

  private:
    LiveTextView view_;
    FindBar find_;
    Gtk::ScrolledWindow scroller_;
};

}  // namespace tolva
