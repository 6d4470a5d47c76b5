#include "App/Editing/Gtk/TextViewGeometry.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/FontMetrics.hpp"

namespace tolva {

namespace {

Rect rect(const GdkRectangle& r) {
    return Rect{double(r.x), double(r.y), double(r.width), double(r.height)};
}

// Glyph boxes look at the first few characters of a range only: the decorated ranges are one
// marker or a three-character box.
constexpr std::size_t glyphBoxLimit = 8;

}  // namespace

TextViewGeometry::TextViewGeometry(DecoratedView& view) : view_(view) {}

GtkTextView* TextViewGeometry::gtkView() const { return view_.textView().gobj(); }

TextGeometry::Column TextViewGeometry::column() const {
    GtkTextView* view = gtkView();
    const int left = gtk_text_view_get_left_margin(view);
    const int right = gtk_text_view_get_right_margin(view);
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(view, &visible);
    // Lines are laid out from the left margin to the right one; there is no padding inside.
    return Column{double(left), std::max(0.0, double(visible.width - left - right)), 0};
}

Rect TextViewGeometry::lineRect(const GtkTextIter& iter) const {
    int y = 0;
    int height = 0;
    gtk_text_view_get_line_yrange(gtkView(), &iter, &y, &height);
    const Column c = column();
    return Rect{c.x, double(y), c.width, double(height)};
}

std::vector<Rect> TextViewGeometry::fragments(TextRange range) const {
    std::vector<Rect> out;
    const AttributedText& text = view_.storage();
    const LineBounds lines = AttributedText::lineBounds(text.string(), text.clamp(range));
    GtkTextIter iter = *view_.mirror().iterAt(lines.start).gobj();
    gtk_text_iter_set_line_offset(&iter, 0);
    // A buffer line is one rectangle however many rows it wraps to: the rows of a line are
    // stacked without gaps, so bars and backgrounds join up the same. The empty line after a
    // final line break holds no glyph and has none.
    while (!(gtk_text_iter_is_end(&iter) && gtk_text_iter_starts_line(&iter))) {
        const Rect line = lineRect(iter);
        if (line.height > 0) out.push_back(line);
        if (!gtk_text_iter_forward_line(&iter)) break;
        if (view_.mirror().offsetOf(Glib::wrap_iter(&iter)) >= lines.end) break;
    }
    return out;
}

Rect TextViewGeometry::extent(TextRange range) const {
    const AttributedText& text = view_.storage();
    const LineBounds lines = AttributedText::lineBounds(text.string(), text.clamp(range));
    if (lines.start >= text.length()) return Rect{};
    GtkTextIter first = *view_.mirror().iterAt(lines.start).gobj();
    GtkTextIter last = *view_.mirror().iterAt(std::max(lines.end, lines.start + 1) - 1).gobj();
    gtk_text_iter_set_line_offset(&first, 0);
    gtk_text_iter_set_line_offset(&last, 0);
    const Rect top = lineRect(first);
    const Rect bottom = lineRect(last);
    return Rect{top.x, top.y, top.width, std::max(bottom.maxY(), top.maxY()) - top.y};
}

std::optional<TextGeometry::GlyphBox> TextViewGeometry::glyphBox(TextRange range) const {
    const AttributedText& text = view_.storage();
    if (range.location >= text.length()) return std::nullopt;
    const std::size_t end = std::min({range.end(), text.length(), range.location + glyphBoxLimit});
    const std::optional<Rect> first = characterBox(range.location);
    if (!first) return std::nullopt;
    Rect bounds = *first;
    for (std::size_t i = range.location + 1; i < end; ++i) {
        if (const std::optional<Rect> box = characterBox(i)) bounds = bounds.unionWith(*box);
    }

    // A character's box is as tall as its row. The row's leading lies half above and half
    // below the tallest font on it, which for a decorated marker is the body text's.
    const FontSettings& fonts = view_.fonts();
    const FontDescription& body = fonts.font(false, fonts.size, 400);
    const std::optional<FontDescription>& own = text.value(key::font, range.location);
    const FontMetrics ownMetrics = FontMetrics::of(own ? *own : body);
    const FontMetrics bodyMetrics = FontMetrics::of(body);
    const FontMetrics& row =
        ownMetrics.ascent + ownMetrics.descent > bodyMetrics.ascent + bodyMetrics.descent
            ? ownMetrics
            : bodyMetrics;
    const double baseline = first->y + (first->height + row.ascent - row.descent) * 0.5;
    return GlyphBox{bounds, baseline, ownMetrics.xHeight};
}

std::optional<std::size_t> TextViewGeometry::characterNearest(Point p) const {
    if (view_.storage().length() == 0) return std::nullopt;
    // The character under the point, not the boundary nearest it.
    GtkTextIter iter;
    int trailing = 0;
    gtk_text_view_get_iter_at_position(gtkView(), &iter, &trailing,
                                       static_cast<int>(std::floor(p.x)),
                                       static_cast<int>(std::floor(p.y)));
    return std::min(view_.mirror().offsetOf(Glib::wrap_iter(&iter)), view_.storage().length() - 1);
}

std::optional<Rect> TextViewGeometry::characterBox(std::size_t index) const {
    if (index >= view_.storage().length()) return std::nullopt;
    const Gtk::TextIter iter = view_.mirror().iterAt(index);
    GdkRectangle location;
    gtk_text_view_get_iter_location(gtkView(), iter.gobj(), &location);
    return rect(location);
}

TextGeometry::BodyFont TextViewGeometry::bodyFont() const {
    const FontSettings& fonts = view_.fonts();
    return BodyFont{fonts.size, FontMetrics::of(fonts.font(false, fonts.size, 400)).capHeight};
}

Point TextViewGeometry::toBuffer(Point widget) const {
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(gtkView(), GTK_TEXT_WINDOW_WIDGET, 0, 0, &x, &y);
    return Point{widget.x - x, widget.y - y};
}

Point TextViewGeometry::toWidget(Point buffer) const {
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(gtkView(), GTK_TEXT_WINDOW_WIDGET, 0, 0, &x, &y);
    return Point{buffer.x + x, buffer.y + y};
}

TextRange TextViewGeometry::visibleRange() const {
    GtkTextView* view = gtkView();
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(view, &visible);
    GtkTextIter top;
    GtkTextIter bottom;
    gtk_text_view_get_line_at_y(view, &top, visible.y, nullptr);
    gtk_text_view_get_line_at_y(view, &bottom, visible.y + visible.height, nullptr);
    gtk_text_iter_forward_line(&bottom);
    const std::size_t start = view_.mirror().offsetOf(Glib::wrap_iter(&top));
    const std::size_t end = view_.mirror().offsetOf(Glib::wrap_iter(&bottom));
    return view_.storage().clamp(TextRange{start, end > start ? end - start : 0});
}

}  // namespace tolva
