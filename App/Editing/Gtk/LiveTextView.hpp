#pragma once

#include <glibmm/extraclassinit.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/Gtk/TextTagMirror.hpp"
#include "App/Editing/Gtk/TypedReplacementUndo.hpp"
#include "App/Editing/LiveEditCycle.hpp"
#include "App/Editing/LiveEditHost.hpp"
#include "App/Editing/Palette.hpp"

namespace tolva {

class LiveViewDecorations;

// Installs the text view's below-text drawing on the class that gtkmm makes for
// LiveTextView (gtkmm has no wrapper for that virtual function).
class LiveTextViewClass : public Glib::ExtraClassInit {
  public:
    LiveTextViewClass();
};

// The live editor's text view: a thin adapter between GTK's text view and the edit cycle.
// The cycle's AttributedText is the truth; the buffer mirrors it through a TextTagMirror.
// The buffer's insert and delete signals, before GTK applies them, are the change requests
// (mirrored into the model at once); the end of the user action (or of an undo or redo step,
// or the signal itself outside any) finishes the change. Selection moves, the input method's
// preedit and a pointer drag that is still selecting are reported to the cycle.
class LiveTextView : public LiveTextViewClass, public Gtk::TextView, private LiveEditHost {
  public:
    explicit LiveTextView(const Palette& palette, const FontSettings& fonts = FontSettings{
                                                      TextFont::geist, CodeFont::geistMono, 16});
    ~LiveTextView() override;

    // Replaces the whole text; not undoable, no change signal.
    void setMarkdown(std::u16string_view text);
    // Each restyles only when the value differs.
    void setPalette(const Palette& palette);
    void setFonts(const FontSettings& fonts);

    const AttributedText& storage() const { return cycle_.storage(); }
    const TextTagMirror& mirror() const { return mirror_; }
    const Palette& palette() const { return cycle_.palette(); }
    const FontSettings& fonts() const { return cycle_.fonts(); }
    LiveEditCycle& cycle() { return cycle_; }
    const LiveEditCycle& cycle() const { return cycle_; }
    bool composing() const override { return !preedit_.empty(); }

    // Emitted after every edit the user makes (the storage already holds the new text).
    sigc::signal<void()>& signalTextChanged() { return textChanged_; }

    // Replaces `range` (clamped to the text) with `text` through the edit cycle, as one user
    // action and so one undo step; nested inside `beginAction`/`endAction` it joins their
    // step. False, changing nothing, when the view is not editable.
    bool replace(TextRange range, std::u16string_view text);
    // Brackets several replacements into one undo step; the edit cycle sees one change,
    // finished when the outermost bracket ends.
    void beginAction();
    void endAction();

    TextRange selection() const override;
    void select(TextRange range) override;
    void scrollToSelection();

    // What the view draws behind its text and does with clicks and editing keys.
    LiveViewDecorations& decorations() { return *decorations_; }

    // Draws behind the text, in buffer coordinates, after the view's own background.
    void setBelowTextPainter(std::function<void(Gtk::Snapshot&)> painter) {
        belowText_ = std::move(painter);
    }

    // The below-text drawing of the view's class lands here.
    void snapshotBelowTextForClass(GtkSnapshot* snapshot);

    // The view's chrome as CSS: background, text and caret colours, the selection tint.
    static std::string chromeCSS(const Palette& palette);

  protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void on_realize() override;

  private:
    class Timer;

    // LiveEditHost
    std::unique_ptr<Task> schedule(std::chrono::milliseconds delay,
                                   std::function<void()> task) override;
    void textReplaced() override;
    void textDidChange() override;
    void stylesDidChange() override;
    void applyChrome() override;

    void onInsert(const Gtk::TextIter& at, const Glib::ustring& text, int bytes);
    void onErase(const Gtk::TextIter& start, const Gtk::TextIter& end);
    void afterChange();
    void stepEnded();
    void finishChange();
    void onMarkSet(const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark);
    void copySelection(bool cut);

    static void onPreeditChanged(GtkTextView* view, char* preedit, gpointer self);
    static void onCopy(GtkTextView* view, gpointer self);
    static void onCut(GtkTextView* view, gpointer self);

    TextTagMirror mirror_;
    TypedReplacementUndo typedReplacement_;  // before the view's own undo handlers
    LiveEditCycle cycle_;
    Glib::RefPtr<Gtk::CssProvider> chrome_;
    Glib::RefPtr<Gtk::CssProvider> scrollerChrome_;
    sigc::signal<void()> textChanged_;
    std::function<void(Gtk::Snapshot&)> belowText_;
    std::unique_ptr<LiveViewDecorations> decorations_;
    std::string preedit_;
    std::vector<sigc::connection> connections_;
    std::vector<gulong> handlers_;
    int depth_ = 0;                // user actions, undo and redo steps under way
    bool changing_ = false;        // a change was requested and is not finished yet
    bool loading_ = false;         // the buffer is being loaded from the model
    bool stillSelecting_ = false;  // a pointer button is held over the text
    bool retag_ = false;
    bool tagAll_ = false;  // the buffer holds a new text without tags           // the next restyle
                           // makes every tag afresh
    int inset_ = -1;
};

}  // namespace tolva
