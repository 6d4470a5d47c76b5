#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/Gtk/CenteredTextView.hpp"
#include "App/Editing/Gtk/FindBar.hpp"
#include "App/Editing/Gtk/TextTagMirror.hpp"
#include "App/Editing/Gtk/TypedReplacementUndo.hpp"
#include "App/Editing/MarkdownStyler.hpp"
#include "App/Editing/Palette.hpp"
#include "Platform/AttributedText.hpp"

namespace tolva {

// The plain source editor: the Markdown text unchanged in the code face, coloured by
// `MarkdownStyler`, in a vertically scrolling centred text column, with the find bar above it
// (Ctrl+F). The styled text is ours;
// the buffer mirrors it through the tag mirror. Every edit of the buffer (typing, pasting,
// undo and redo) is carried into the text at once; the lines it reaches are restyled when the
// change is complete, except while an input method shows a preedit, which defers the
// restyle until the composition is committed.
class CodeEditor : public Gtk::Box {
  public:
    CodeEditor();
    ~CodeEditor() override;
    CodeEditor(const CodeEditor&) = delete;
    CodeEditor& operator=(const CodeEditor&) = delete;

    // Replaces the whole text (when it differs), outside the undo history and without a
    // change signal. The caret keeps its place, or goes to the end of a shorter text.
    void setText(const std::string& utf8);
    std::string text() const;
    // After every edit of the user (`text()` already gives the new text).
    sigc::signal<void()>& signalTextChanged() { return textChanged_; }
    // Each recolours and restyles the whole text, only when the value differs. A new text,
    // palette or fonts are styled together on the main loop before the view is next drawn.
    void setPalette(const Palette& palette);
    void setFonts(const FontSettings& fonts);
    void focusText();
    // The editor's vertical scroll position, for the scroll coupling.
    Glib::RefPtr<Gtk::Adjustment> verticalAdjustment();

    // What the view shows, for tests and measurements.
    CenteredTextView& textView() { return view_; }
    FindBar& findBar() { return find_; }
    const AttributedText& styledText() const { return model_; }
    const TextTagMirror& tagMirror() const { return *mirror_; }

  private:
    void onInsert(const Gtk::TextIter& at, const Glib::ustring& text);
    void onErase(const Gtk::TextIter& start, const Gtk::TextIter& end);
    void changeDone();
    void onEndUserAction();
    static void onPreeditChanged(GtkTextView* view, const char* preedit, gpointer self);
    void changeFinished();
    void restyleEdited();
    void scheduleRestyleAll();
    void restyleAll();
    void applyChrome();

    Palette palette_;
    FontSettings fonts_;
    Gtk::ScrolledWindow scroller_;
    CenteredTextView view_;
    TypedReplacementUndo typedReplacement_{view_};
    FindBar find_;
    AttributedText model_;
    MarkdownStyler styler_;
    std::unique_ptr<TextTagMirror> mirror_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    std::string cssName_;
    sigc::signal<void()> textChanged_;
    gulong preeditHandler_ = 0;
    int userActions_ = 0;   // depth of the buffer's user actions
    bool loading_ = false;  // the buffer's text is being replaced by setText
    bool pending_ = false;  // characters changed since the last change signal
    bool composing_ = false;
    bool restyleAllPending_ = false;
    sigc::connection restyleAllIdle_;
    // The palette and fonts of the window colours and the tags in use; none before the first.
    std::optional<std::pair<Palette, FontSettings>> chromeApplied_;
};

}  // namespace tolva
