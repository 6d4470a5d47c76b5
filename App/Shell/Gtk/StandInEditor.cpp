/*
 * Hosts a wrapping text view in a scrolled window and passes on its edits as one signal, which a
 * flag holds back while setText replaces the text.
 */
#include "App/Shell/Gtk/StandInEditor.hpp"

namespace tolva {

StandInEditor::StandInEditor() {
    set_child(view_);
    set_hexpand(true);
    set_vexpand(true);
    view_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    view_.set_left_margin(24);
    view_.set_right_margin(24);
    view_.set_top_margin(16);
    view_.get_buffer()->signal_changed().connect([this] {
        if (!settingText_) changed_.emit();
    });
}

void StandInEditor::setText(const std::string& utf8) {
    // GTK emits the buffer's changed signal inside set_text, so the flag has to be up before the
    // call and down after it.
    settingText_ = true;
    view_.get_buffer()->set_text(utf8);
    settingText_ = false;
}

std::string StandInEditor::text() const { return view_.get_buffer()->get_text(true); }

}  // namespace tolva
