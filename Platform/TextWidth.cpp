#include "Platform/TextWidth.hpp"

#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "Platform/GLibHandles.hpp"
#include "Platform/PangoHandles.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

// One layout per thread, on a context without any device transform, so absolute sizes are
// measured in their own unit.
PangoLayout* threadLayout() {
    thread_local glib::Object<PangoContext> context(
        pango_font_map_create_context(pango_cairo_font_map_get_default()));
    thread_local glib::Object<PangoLayout> layout(pango_layout_new(context.get()));
    return layout.get();
}

}  // namespace

double TextWidth::measure(std::u16string_view text, const FontDescription& font) {
    if (text.empty()) return 0;

    // The same few texts (list markers with their indents) are measured over and over; each
    // thread remembers its recent answers, forgetting them all when there are too many.
    thread_local std::unordered_map<std::string, double> known;
    std::string key = font.family;
    key += '|';
    key += std::to_string(font.size);
    key += '|';
    key += std::to_string(font.weight);
    key += '|';
    const std::string utf8 = unicode::toUTF8(text);
    key += utf8;
    if (const auto it = known.find(key); it != known.end()) return it->second;
    if (known.size() >= 4096) known.clear();

    PangoLayout* layout = threadLayout();
    pango::FontDescription description(pango_font_description_new());
    pango_font_description_set_family(description.get(), font.family.c_str());
    pango_font_description_set_absolute_size(description.get(), font.size * PANGO_SCALE);
    pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(font.weight));
    pango_layout_set_font_description(layout, description.get());
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    known.emplace(std::move(key), width);
    return width;
}

}  // namespace tolva
