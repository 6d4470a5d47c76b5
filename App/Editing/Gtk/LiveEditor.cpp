/*
 * Assembles the find bar and the scrolling view, and converts between the UTF-8 of its callers and
 * the UTF-16 text that the view stores.
 */
#include "App/Editing/Gtk/LiveEditor.hpp"

#include "App/Editing/AppTheme.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

LiveEditor::LiveEditor() : LiveEditor(AppTheme(AppTheme::latte).palette()) {}

LiveEditor::LiveEditor(const Palette& palette, const FontSettings& fonts)
    : Gtk::Box(Gtk::Orientation::VERTICAL), view_(palette, fonts), find_(view_) {
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.set_hexpand(true);
    scroller_.set_child(view_);
    append(find_);
    append(scroller_);
    // The shortcut sits on the whole box, so it works with the focus in the text or in the find
    // bar.
    find_.attach(*this);
}

void LiveEditor::setText(const std::string& utf8) { view_.setMarkdown(unicode::fromUTF8(utf8)); }

std::string LiveEditor::text() const { return unicode::toUTF8(view_.storage().string()); }

}  // namespace tolva
