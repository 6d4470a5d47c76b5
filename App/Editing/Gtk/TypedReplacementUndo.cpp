/*
 * Makes text typed over a selection undo and redo together with the deletion of that selection,
 * even where the buffer's history holds them as separate steps. An input method commit, an undo or
 * a redo opens a phase in which the buffer's changes are collected; the matching after-handler
 * reads the list, updates typed_ and, for undo and redo, may run one more step itself. typed_
 * describes the replacement at the top of the history, and redoable_ is a stack that follows the
 * redo steps. An edit outside a phase clears both.
 */
#include "App/Editing/Gtk/TypedReplacementUndo.hpp"

#include <gtk/gtk.h>

#include <algorithm>

namespace tolva {

namespace {

// The input method context of the view: the one its key controller filters keys through.
GtkIMContext* inputMethodOf(Gtk::TextView& view) {
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(view.gobj()));
    GtkIMContext* found = nullptr;
    for (guint i = 0; !found && i < g_list_model_get_n_items(controllers); ++i) {
        GObject* controller = G_OBJECT(g_list_model_get_item(controllers, i));
        if (GTK_IS_EVENT_CONTROLLER_KEY(controller)) {
            found = gtk_event_controller_key_get_im_context(GTK_EVENT_CONTROLLER_KEY(controller));
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    // The caller gets a reference of its own, or null. The destructor gives it back, so the
    // context is still valid when the handler is disconnected.
    return found ? GTK_IM_CONTEXT(g_object_ref(found)) : nullptr;
}

}  // namespace

TypedReplacementUndo::TypedReplacementUndo(Gtk::TextView& view)
    : buffer_(view.get_buffer()), im_(inputMethodOf(view)) {
    if (!im_) return;
    // The hook runs before the view's own commit handler, the after-handler once it is done.
    commitSignal_ = g_signal_lookup("commit", GTK_TYPE_IM_CONTEXT);
    // The hook sees the commits of all input method contexts, so onCommitEmission compares the
    // sender with im_.
    commitHook_ = g_signal_add_emission_hook(
        commitSignal_, 0, &TypedReplacementUndo::onCommitEmission, this, nullptr);
    commitHandler_ =
        g_signal_connect_after(im_, "commit", G_CALLBACK(&TypedReplacementUndo::afterCommit), this);
    // For undo and redo, begin runs ahead of the buffer's own handler and the after-handler behind
    // it, so changes_ holds what that step did.
    connections_ = {
        buffer_->signal_insert().connect(
            [this](const Gtk::TextIter& end, const Glib::ustring& text, int) {
                // The text is already in and the iterator stands at its end. size() counts
                // characters, as offsets do: two typed at 5 give to = 7 and from = 5.
                const int to = end.get_offset();
                changed({true, to - static_cast<int>(text.size()), to});
            },
            true),
        buffer_->signal_erase().connect(
            [this](const Gtk::TextIter& start, const Gtk::TextIter& end) {
                // Read before the deletion happens, while the two offsets still differ.
                const int a = start.get_offset();
                const int b = end.get_offset();
                changed({false, std::min(a, b), std::max(a, b)});
            },
            false),
        buffer_->signal_end_user_action().connect([this] {
            // A user action that ends after one change means the deletion was closed as a step of
            // its own before the typed text came.
            if (phase_ == Phase::commit && changes_.size() == 1) split_ = true;
        }),
        buffer_->signal_undo().connect([this] { begin(Phase::undo); }, false),
        buffer_->signal_undo().connect([this] { afterUndo(); }, true),
        buffer_->signal_redo().connect([this] { begin(Phase::redo); }, false),
        buffer_->signal_redo().connect([this] { afterRedo(); }, true),
    };
}

TypedReplacementUndo::~TypedReplacementUndo() {
    for (auto& connection : connections_) connection.disconnect();
    if (!im_) return;
    // The hook belongs to the signal, not to im_, so releasing the context would not remove it.
    g_signal_remove_emission_hook(commitSignal_, commitHook_);
    g_signal_handler_disconnect(im_, commitHandler_);
    g_object_unref(im_);
}

gboolean TypedReplacementUndo::onCommitEmission(GSignalInvocationHint*, guint, const GValue* params,
                                                gpointer data) {
    auto* self = static_cast<TypedReplacementUndo*>(data);
    // Returning TRUE keeps the hook installed for the next commit; FALSE would remove it.
    if (g_value_get_object(&params[0]) != self->im_ || self->phase_ != Phase::idle) return TRUE;
    self->begin(Phase::commit);
    Gtk::TextIter start;
    Gtk::TextIter end;
    self->selectionAt_.reset();
    self->split_ = false;
    // The selection is noted now, because the view deletes it while handling the commit.
    if (self->buffer_->get_selection_bounds(start, end)) {
        self->selectionAt_ = std::min(start.get_offset(), end.get_offset());
        self->selectionLength_ = std::abs(end.get_offset() - start.get_offset());
    }
    return TRUE;
}

void TypedReplacementUndo::afterCommit(GtkIMContext*, const char*, gpointer data) {
    auto* self = static_cast<TypedReplacementUndo*>(data);
    if (self->phase_ != Phase::commit) return;
    self->phase_ = Phase::idle;
    const auto& changes = self->changes_;
    // A commit that changed nothing leaves typed_ and redoable_ as they were.
    if (changes.empty()) return;
    self->redoable_.clear();  // the history dropped its redo steps
    const auto& at = self->selectionAt_;
    if (at && changes.size() == 2 &&
        changes[0] == Change{false, *at, *at + self->selectionLength_} && changes[1].inserted &&
        changes[1].from == *at) {
        // With 4 to 9 selected and one character typed, separate steps give {4, 4, 5} and a shared
        // one {4, 5, 5}. The middle number is where the text in the deletion's own step ends.
        self->typed_ = Typed{*at, self->split_ ? *at : changes[1].to, changes[1].to};
    } else if (!at && self->typed_ && changes.size() == 1 && changes[0].inserted &&
               changes[0].from == self->typed_->end) {
        self->typed_->end = changes[0].to;  // more typing right after it
    } else {
        self->typed_.reset();
    }
}

void TypedReplacementUndo::changed(Change change) {
    if (phase_ != Phase::idle) {
        changes_.push_back(change);
        return;
    }
    // Any other edit: the history's newest step is no longer the typing, nothing to redo.
    typed_.reset();
    redoable_.clear();
}

void TypedReplacementUndo::begin(Phase phase) {
    // During a replay the phase and the list stay as they are, so the inner step's changes are
    // added to the outer one's.
    if (replaying_) return;
    phase_ = phase;
    changes_.clear();
}

void TypedReplacementUndo::afterUndo() {
    if (replaying_) return;
    std::optional<int> replacement;
    if (typed_ && changes_.size() == 1 && !changes_[0].inserted && changes_[0].to == typed_->end &&
        changes_[0].from >= typed_->stepEnd) {
        // For {4, 4, 6}, undoing 5 to 6 only moves the end to 5, while undoing 4 to 6 reaches
        // stepEnd and takes back the deletion too.
        if (changes_[0].from == typed_->stepEnd) {
            // The last of the typing is gone: the deletion goes in the same step.
            replacement = typed_->at;
            typed_.reset();
            replaying_ = true;
            buffer_->undo();
            replaying_ = false;
        } else {
            typed_->end = changes_[0].from;  // a later part of the typing
        }
    } else {
        typed_.reset();
    }
    phase_ = Phase::idle;
    // One entry for each undo, empty for a plain one, even when two history steps were taken;
    // afterRedo pops one in return.
    redoable_.push_back(replacement);
}

void TypedReplacementUndo::afterRedo() {
    if (replaying_) return;
    std::optional<int> replacement;
    if (!redoable_.empty()) {
        replacement = redoable_.back();
        redoable_.pop_back();
    }
    if (replacement && !changes_.empty() && !changes_[0].inserted &&
        changes_[0].from == *replacement) {
        // The deletion is back: the typing after it goes in the same step.
        const std::size_t first = changes_.size();
        const int stepEnd = first == 2 && changes_[1].inserted ? changes_[1].to : *replacement;
        replaying_ = true;
        buffer_->redo();
        replaying_ = false;
        // typed_ is rebuilt only if the inner redo made a single insertion at stepEnd, so a later
        // undo can join the steps again: a deletion at 4 and an insertion from 4 to 6 give {4, 4,
        // 6}.
        if (changes_.size() == first + 1 && changes_[first].inserted &&
            changes_[first].from == stepEnd) {
            typed_ = Typed{*replacement, stepEnd, changes_[first].to};
        } else {
            typed_.reset();
        }
    } else if (typed_ && changes_.size() == 1 && changes_[0].inserted &&
               changes_[0].from == typed_->end) {
        typed_->end = changes_[0].to;
    } else {
        typed_.reset();
    }
    phase_ = Phase::idle;
}

}  // namespace tolva
