#pragma once

#include <gtkmm/textview.h>

#include <optional>
#include <vector>

namespace tolva {

// Makes text typed over a selection one undo step with the selection it replaced.
//
// The text view records such typing as two steps: it ends its user action between deleting
// the selection and inserting the text (when more than one character was selected), so the
// first undo takes away only the typed text and leaves a gap. This watches the view's input
// method commits and the buffer's undo and redo: an undo that takes away the last of the text
// typed over a selection also undoes the deletion, and a redo of that deletion also redoes the
// typing. Everything else goes through the buffer's history untouched.
class TypedReplacementUndo {
  public:
    explicit TypedReplacementUndo(Gtk::TextView& view);
    ~TypedReplacementUndo();
    TypedReplacementUndo(const TypedReplacementUndo&) = delete;
    TypedReplacementUndo& operator=(const TypedReplacementUndo&) = delete;

  private:
    // One change of the buffer's characters, in character offsets.
    struct Change {
        bool inserted;
        int from;
        int to;
        bool operator==(const Change&) const = default;
    };
    // Text typed over a selection that began at `at`, the newest steps of the history: the
    // step that deleted the selection (with the text typed in it up to `stepEnd`, when the
    // view kept the two together), then typing up to `end`.
    struct Typed {
        int at;
        int stepEnd;
        int end;
    };
    enum class Phase { idle, commit, undo, redo };

    static gboolean onCommitEmission(GSignalInvocationHint*, guint, const GValue* params,
                                     gpointer self);
    static void afterCommit(GtkIMContext*, const char*, gpointer self);
    void changed(Change change);
    void begin(Phase phase);
    void afterUndo();
    void afterRedo();

    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    GtkIMContext* im_ = nullptr;
    guint commitSignal_ = 0;
    gulong commitHook_ = 0;
    gulong commitHandler_ = 0;
    std::vector<sigc::connection> connections_;

    Phase phase_ = Phase::idle;
    bool replaying_ = false;
    std::optional<int> selectionAt_;  // where the selection began when a commit started
    int selectionLength_ = 0;
    bool split_ = false;  // the view ended its user action right after deleting the selection
    std::vector<Change> changes_;  // during a commit, an undo or a redo
    std::optional<Typed> typed_;
    // One entry per step of the redo history, newest last: where a replacement undone as
    // one step began, or nothing for any other step.
    std::vector<std::optional<int>> redoable_;
};

}  // namespace tolva
