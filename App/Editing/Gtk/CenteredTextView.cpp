/*
 * Recentres the text column on each allocation by resetting the side margins from the new width;
 * the top and bottom margins stay as constructed.
 */
#include "App/Editing/Gtk/CenteredTextView.hpp"

#include "App/Editing/TextColumn.hpp"

namespace tolva {

namespace {
constexpr TextColumn column{760, 28};
constexpr int verticalInset = 32;
}  // namespace

CenteredTextView::CenteredTextView() {
    const int inset = static_cast<int>(column.minimumInset);
    set_left_margin(inset);
    set_right_margin(inset);
    set_top_margin(verticalInset);
    set_bottom_margin(verticalInset);
}

void CenteredTextView::size_allocate_vfunc(int width, int height, int baseline) {
    const double inset = column.inset(width);
    // Margins go in before the base class allocates, so this pass lays the text out with them.
    // Leaving them alone otherwise spares GTK a relayout.
    if (TextColumn::changes(get_left_margin(), inset)) {
        set_left_margin(static_cast<int>(inset));
        set_right_margin(static_cast<int>(inset));
    }
    Gtk::TextView::size_allocate_vfunc(width, height, baseline);
}

}  // namespace tolva
