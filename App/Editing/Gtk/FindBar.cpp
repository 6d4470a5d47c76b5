/*
 * Searches the text view's buffer for the entry's text and shows a match as the selection. Typing
 * searches from the start of the selection, while the next and previous commands search from its
 * far side in their direction; both paths meet in `select`. The selection is the only search
 * position kept, so moving the caret also moves where the next search begins.
 */
#include "App/Editing/Gtk/FindBar.hpp"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/shortcutcontroller.h>

#include "Platform/Localization.hpp"

namespace tolva {

namespace {

// Without the visible-only flag, text hidden by a tag is searched as well.
const Gtk::TextSearchFlags searchFlags =
    Gtk::TextSearchFlags::CASE_INSENSITIVE | Gtk::TextSearchFlags::TEXT_ONLY;

}  // namespace

FindBar::FindBar(Gtk::TextView& view) : view_(view) {
    g_object_set(entry_.gobj(), "placeholder-text", _("Find"), nullptr);
    // No delay: the selection follows each keystroke.
    entry_.set_search_delay(0);
    entry_.set_hexpand(true);
    set_child(entry_);
    connect_entry(entry_);
    set_show_close_button(false);

    entry_.signal_search_changed().connect([this] { findFromSelectionStart(); });
    entry_.signal_activate().connect([this] { find(false); });
    entry_.signal_next_match().connect([this] { find(false); });
    entry_.signal_previous_match().connect([this] { find(true); });
    entry_.signal_stop_search().connect([this] { close(); });

    // Shift+Enter goes back; the entry's own Enter is plain `activate`.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            const bool enter = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter;
            if (enter && (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK) {
                find(true);
                return true;
            }
            return false;
        },
        false);
    // The capture phase sees the key before the entry's inner text widget, which would otherwise
    // take Enter as a plain activation.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    entry_.add_controller(keys);
}

void FindBar::attach(Gtk::Widget& scope) {
    auto shortcuts = Gtk::ShortcutController::create();
    shortcuts->set_scope(Gtk::ShortcutScope::LOCAL);
    shortcuts->add_shortcut(Gtk::Shortcut::create(
        Gtk::ShortcutTrigger::parse_string("<Control>f"),
        Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
            open();
            return true;
        })));
    scope.add_controller(shortcuts);
}

void FindBar::open() {
    set_search_mode(true);
    entry_.grab_focus();
    // With the old text selected, typing replaces it, while Enter repeats the last search.
    entry_.select_region(0, -1);
}

void FindBar::close() {
    set_search_mode(false);
    view_.grab_focus();
}

bool FindBar::select(const Gtk::TextIter& from, bool backwards) {
    const Glib::ustring needle = entry_.get_text();
    if (needle.empty()) return false;
    const auto buffer = view_.get_buffer();
    Gtk::TextIter start, end;
    auto search = [&](const Gtk::TextIter& at) {
        if (backwards) return at.backward_search(needle, searchFlags, start, end);
        return at.forward_search(needle, searchFlags, start, end);
    };
    bool found = search(from);
    // The second search covers the whole buffer from the other end, so a sole match that is
    // already selected is found again and counts as success.
    if (!found) found = search(backwards ? buffer->end() : buffer->begin());  // wrap around
    if (!found) return false;
    // The caret goes to the end of the match and the selection bound to its start, in both
    // directions.
    buffer->select_range(end, start);
    view_.scroll_to(buffer->get_insert(), 0.1);
    return true;
}

bool FindBar::find(bool backwards) {
    const auto buffer = view_.get_buffer();
    Gtk::TextIter start, end;
    buffer->get_selection_bounds(start, end);
    // Starting beyond the selected match keeps the search from returning it again: with 10 to 13
    // selected, forward starts at 13 and backward at 10.
    return select(backwards ? start : end, backwards);
}

void FindBar::findFromSelectionStart() {
    const auto buffer = view_.get_buffer();
    Gtk::TextIter start, end;
    buffer->get_selection_bounds(start, end);
    // Starting at the selection's start lets a match grow in place: with "fo" selected at 10,
    // typing another "o" tries 10 again before moving on. An emptied entry leaves the selection as
    // it is.
    select(start, false);
}

}  // namespace tolva
