/*
 * Measures fonts through Pango and HarfBuzz and remembers the results per thread. FontMetrics::of
 * looks in its map first and calls measure only for a new key. Ascent and descent come from
 * Pango's metrics, while the x-height and cap height are read by height() from the font's tables.
 */
#include "Platform/FontMetrics.hpp"

#include <hb-ot.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "Platform/GLibHandles.hpp"
#include "Platform/PangoHandles.hpp"

namespace tolva {

namespace {

struct MetricsDeleter {
    void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
};
struct HarfBuzzFontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};

// A height from the font's tables in its design units, scaled to `size`.
double height(hb_font_t* font, hb_ot_metrics_tag_t tag, double size) {
    // A font of its own at the face's unit scale, so positions come back in design units
    // whatever scale Pango gave the font it holds.
    std::unique_ptr<hb_font_t, HarfBuzzFontDeleter> unscaled(
        hb_font_create(hb_font_get_face(font)));
    const unsigned units = hb_face_get_upem(hb_font_get_face(font));
    hb_position_t position = 0;
    hb_ot_metrics_get_position_with_fallback(unscaled.get(), tag, &position);
    // An x-height of 530 in a font of 1000 units per em, at size 16, gives 530 / 1000 * 16 = 8.48.
    // Zero units would mean a division by zero.
    return units ? static_cast<double>(position) / units * size : 0;
}

FontMetrics measure(const FontDescription& font) {
    thread_local glib::Object<PangoContext> context(
        pango_font_map_create_context(pango_cairo_font_map_get_default()));
    pango::FontDescription description(pango_font_description_new());
    pango_font_description_set_family(description.get(), font.family.c_str());
    // An absolute size is taken in device units, so no screen resolution scales it. Pango counts
    // in 1/PANGO_SCALE of a unit, hence the factor here and the divisions below.
    pango_font_description_set_absolute_size(description.get(), font.size * PANGO_SCALE);
    pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(font.weight));
    const glib::Object<PangoFont> loaded(pango_context_load_font(context.get(), description.get()));
    FontMetrics out;
    // Without a font all four measures stay 0, and of() remembers that too.
    if (!loaded) return out;
    const std::unique_ptr<PangoFontMetrics, MetricsDeleter> metrics(
        pango_font_get_metrics(loaded.get(), nullptr));
    out.ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics.get())) / PANGO_SCALE;
    out.descent = static_cast<double>(pango_font_metrics_get_descent(metrics.get())) / PANGO_SCALE;
    // This HarfBuzz font belongs to the Pango font, so it is not destroyed here and must not
    // outlive `loaded`.
    if (hb_font_t* shaped = pango_font_get_hb_font(loaded.get())) {
        out.xHeight = height(shaped, HB_OT_METRICS_TAG_X_HEIGHT, font.size);
        out.capHeight = height(shaped, HB_OT_METRICS_TAG_CAP_HEIGHT, font.size);
    }
    return out;
}

}  // namespace

FontMetrics FontMetrics::of(const FontDescription& font) {
    using Key = std::tuple<std::string, double, int>;
    // The key holds just the fields that measure reads; if it comes to use another, such as the
    // name, the key needs it too. Entries stay until the thread ends.
    thread_local std::map<Key, FontMetrics> known;
    const Key key{font.family, font.size, font.weight};
    if (const auto it = known.find(key); it != known.end()) return it->second;
    const FontMetrics metrics = measure(font);
    known.emplace(key, metrics);
    return metrics;
}

}  // namespace tolva
