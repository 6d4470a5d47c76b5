/*
 * Turns the decoration shapes computed for the visible lines into snapshot nodes. `paint` collects
 * the shapes from the styled text, the view's geometry and the palette, then hands each to `draw`,
 * which picks the node type by the shape's kind. Nodes stack in the order they are appended, so a
 * later shape covers an earlier one.
 */
#include "App/Editing/Gtk/DecorationPainter.hpp"

#include "App/Editing/Gtk/TextViewGeometry.hpp"
#include "App/Editing/LiveDecorations.hpp"

namespace tolva {

namespace {

GdkRGBA rgba(const Color& c) {
    return GdkRGBA{static_cast<float>(c.red), static_cast<float>(c.green),
                   static_cast<float>(c.blue), static_cast<float>(c.alpha)};
}

graphene_rect_t graphene(const Rect& r) {
    graphene_rect_t out;
    graphene_rect_init(&out, static_cast<float>(r.x), static_cast<float>(r.y),
                       static_cast<float>(r.width), static_cast<float>(r.height));
    return out;
}

// The colour node itself is a plain rectangle; the pushed clip rounds its corners. Each push needs
// its pop, or the nodes that follow would be clipped too.
void roundedFill(GtkSnapshot* snapshot, const Rect& rect, double radius, const GdkRGBA& colour) {
    const graphene_rect_t bounds = graphene(rect);
    GskRoundedRect clip;
    gsk_rounded_rect_init_from_rect(&clip, &bounds, static_cast<float>(radius));
    gtk_snapshot_push_rounded_clip(snapshot, &clip);
    gtk_snapshot_append_color(snapshot, &colour, &bounds);
    gtk_snapshot_pop(snapshot);
}

}  // namespace

void DecorationPainter::paint(DecoratedView& view, GtkSnapshot* snapshot) {
    const AttributedText& text = view.storage();
    // An empty text returns before any geometry is built, so it draws no shapes.
    if (text.length() == 0) return;
    const TextViewGeometry geometry(view);
    for (const DecorationShape& shape :
         LiveDecorations::shapes(text, geometry.visibleRange(), geometry, view.palette())) {
        draw(shape, snapshot);
    }
}

void DecorationPainter::draw(const DecorationShape& shape, GtkSnapshot* snapshot) {
    const GdkRGBA colour = rgba(shape.colour);
    switch (shape.kind) {
        case DecorationShape::Kind::fill: {
            const graphene_rect_t bounds = graphene(shape.rect);
            gtk_snapshot_append_color(snapshot, &colour, &bounds);
            break;
        }
        case DecorationShape::Kind::roundedFill:
            roundedFill(snapshot, shape.rect, shape.radius, colour);
            break;
        case DecorationShape::Kind::circle:
            // A radius of half the shorter side makes a square a circle: 16 by 16 gets radius 8. A
            // 20 by 16 rectangle would become a pill with the same radius.
            roundedFill(snapshot, shape.rect, std::min(shape.rect.width, shape.rect.height) * 0.5,
                        colour);
            break;
        case DecorationShape::Kind::roundedStroke: {
            // A line centred on the path: a border inside the path grown by half the width.
            const double half = shape.lineWidth * 0.5;
            // GTK draws a border inward from its outline. With a line width of 2 the outline grows
            // by 1 on each side and a radius of 4 becomes 5, so the line covers 1 inside and 1
            // outside the original edge.
            const graphene_rect_t bounds = graphene(shape.rect.insetBy(-half, -half));
            GskRoundedRect outline;
            gsk_rounded_rect_init_from_rect(&outline, &bounds,
                                            static_cast<float>(shape.radius + half));
            const float width = static_cast<float>(shape.lineWidth);
            const float widths[4] = {width, width, width, width};
            const GdkRGBA colours[4] = {colour, colour, colour, colour};
            gtk_snapshot_append_border(snapshot, &outline, widths, colours);
            break;
        }
        case DecorationShape::Kind::checkMark: {
            const double grow = shape.lineWidth;
            // The Cairo node is clipped to these bounds. Round caps and joins reach half a line
            // width past the points, so growing by a full width leaves room for points lying on
            // the edge of the rectangle.
            const graphene_rect_t bounds = graphene(shape.rect.insetBy(-grow, -grow));
            cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
            gdk_cairo_set_source_rgba(cr, &colour);
            cairo_set_line_width(cr, shape.lineWidth);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_move_to(cr, shape.points[0].x, shape.points[0].y);
            cairo_line_to(cr, shape.points[1].x, shape.points[1].y);
            cairo_line_to(cr, shape.points[2].x, shape.points[2].y);
            cairo_stroke(cr);
            // The snapshot hands over ownership of the context; destroying it finishes the drawing
            // and releases it.
            cairo_destroy(cr);
            break;
        }
    }
}

}  // namespace tolva
