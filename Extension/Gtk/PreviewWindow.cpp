/*
 * Places the page view in the window; the second constructor delegates to the first, so the view
 * is in place before loading.
 */
#include "Extension/Gtk/PreviewWindow.hpp"

namespace tolva {

PreviewWindow::PreviewWindow() {
    set_default_size(820, 900);
    gtk_window_set_child(gobj(), page_.widget());
}

PreviewWindow::PreviewWindow(const std::string& title, const std::string& html) : PreviewWindow() {
    set_title(title);
    showPage(html);
}

}  // namespace tolva
