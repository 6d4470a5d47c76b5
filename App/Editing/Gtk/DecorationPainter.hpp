#pragma once

#include <gtk/gtk.h>

#include "App/Editing/DecorationShape.hpp"
#include "App/Editing/Gtk/DecoratedView.hpp"

namespace tolva {

// Draws the live editor's decorations behind its text: the view calls `paint` from its
// below-text snapshot layer, whose snapshot is in buffer coordinates. Keeps nothing between
// calls.
struct DecorationPainter {
    // The decorations of the lines the view shows now.
    static void paint(DecoratedView& view, GtkSnapshot* snapshot);
    // One shape: fills as colour nodes (rounded ones under a rounded clip), the box outline
    // as a border, the check mark as a stroked path.
    static void draw(const DecorationShape& shape, GtkSnapshot* snapshot);
};

}  // namespace tolva
