/*
 * Paints a theme's card with Cairo inside a button and restyles it when the selection changes. The
 * constructor fixes the card's size and hands GTK the draw function, so painting happens only when
 * GTK asks for it. setSelected stores the flag, reweights the caption and queues a redraw; draw
 * then picks the outline from that flag and looks the desktop colours up afresh.
 */
#include "App/Shell/Gtk/ThemeSwatch.hpp"

#include <gtk/gtk.h>
#include <pangomm/attrlist.h>

#include <cmath>

#include "App/Shell/SettingsForm.hpp"
#include "Platform/Color.hpp"

namespace tolva {

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Color& color) {
    cr->set_source_rgba(color.red, color.green, color.blue, color.alpha);
}

// Traces the corners clockwise from the top right; Cairo joins the end of each arc to the start of
// the next with a straight edge. The new sub-path keeps a leftover current point from being joined
// to the first arc.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                      double height, double radius) {
    cr->begin_new_sub_path();
    cr->arc(x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cr->arc(x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cr->arc(x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cr->arc(x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

// The desktop theme's accent colour, Adwaita's blue when the theme names none.
Color accentOf(Gtk::Widget& widget) {
    // The lookup leaves this value alone when it finds no such name, which makes it the fallback.
    GdkRGBA rgba{0.208f, 0.518f, 0.894f, 1.0f};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_lookup_color(gtk_widget_get_style_context(widget.gobj()), "accent_bg_color",
                                   &rgba);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return Color{rgba.red, rgba.green, rgba.blue, 1};
}

// The widget's text colour, for the faint outline of the other cards.
Color foregroundOf(Gtk::Widget& widget) {
    GdkRGBA rgba{0, 0, 0, 1};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_get_color(gtk_widget_get_style_context(widget.gobj()), &rgba);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return Color{rgba.red, rgba.green, rgba.blue, 1};
}

}  // namespace

ThemeSwatch::ThemeSwatch(AppTheme theme) : theme_(theme) {
    const std::string name = SettingsForm::themeName(theme);
    add_css_class("flat");
    add_css_class("tolva-swatch");
    set_tooltip_text(name);
    card_.set_content_width(cardWidth);
    card_.set_content_height(cardHeight);
    card_.set_draw_func(sigc::mem_fun(*this, &ThemeSwatch::draw));
    caption_.set_text(name);
    caption_.add_css_class("caption");
    box_.append(card_);
    box_.append(caption_);
    set_child(box_);
}

void ThemeSwatch::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // Left empty on deselection, the list replaces the earlier one and so takes the bold weight
    // off again.
    Pango::AttrList attributes;
    if (selected) {
        auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::SEMIBOLD);
        attributes.insert(weight);
    }
    caption_.set_attributes(attributes);
    card_.queue_draw();
}

void ThemeSwatch::draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    const Palette& palette = theme_.palette();
    constexpr double radius = 10;
    roundedRectangle(cr, 0, 0, width, height, radius);
    setSource(cr, Color::fromHex(palette.bg));
    cr->fill();

    // Four dots of 9 px, 5 px apart, centred.
    constexpr double dot = 9, gap = 5;
    // The row is 4 * 9 + 3 * 5 = 51 px wide, so on a 96 px card the first dot starts at x = 22.5.
    const double row = 4 * dot + 3 * gap;
    double x = (width - row) / 2;
    const double y = height / 2.0;
    for (const std::string* colour :
         {&palette.fg, &palette.accent, &palette.codeFg, &palette.muted}) {
        cr->arc(x + dot / 2, y, dot / 2, 0, 2 * M_PI);
        setSource(cr, Color::fromHex(*colour));
        // Filling also clears the path, so the next arc is not joined to this dot.
        cr->fill();
        x += dot + gap;
    }

    // The outline lies inside the card's edge.
    const double line = selected_ ? 2 : 1;
    // A stroke is centred on its path, hence the inset of half a line. On a selected 96 by 44 card
    // the path starts at 1, measures 94 by 42 and has radius 9.
    roundedRectangle(cr, line / 2, line / 2, width - line, height - line, radius - line / 2);
    setSource(cr, selected_ ? accentOf(*this) : foregroundOf(*this).withAlpha(0.3));
    cr->set_line_width(line);
    cr->stroke();
}

}  // namespace tolva
