#pragma once

// Readable descriptions of the live editor's attributes, for tests: one character's
// attributes as a line of text, and the runs of the marker and decoration keys.

#include <cstdio>
#include <sstream>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/LiveStyler.hpp"
#include "Platform/AttributedText.hpp"
#include "Platform/Unicode.hpp"

namespace tolva::probe {

// The style the tests use: the latte palette (or another), the system faces, base size 16.
inline LiveStyle style(AppTheme theme = AppTheme(AppTheme::latte)) {
    return LiveStyle{theme.palette(), FontSettings{TextFont::system, CodeFont::sfMono, 16}};
}

// A storage of `text` parsed and styled whole.
inline AttributedText styled(std::u16string_view text, const LiveStyle& s = style()) {
    AttributedText storage{std::u16string(text)};
    LiveStyler::apply(storage, LiveStyler::parse(text), TextRange{0, text.size()}, s);
    return storage;
}

inline std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

inline std::string hex(const Color& c) {
    if (c.alpha == 0) return "clear";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", static_cast<int>(c.red * 255 + 0.5),
                  static_cast<int>(c.green * 255 + 0.5), static_cast<int>(c.blue * 255 + 0.5));
    std::string out(buffer);
    if (c.alpha != 1) out += "/" + number(c.alpha);
    return out;
}

// The attributes at one unit, keys in a fixed order, absent keys left out. Fonts read
// "sans SIZE WEIGHT" or "mono SIZE WEIGHT"; a paragraph style reads "para=" line height
// multiple, spacing before, spacing after, first-line head indent, head indent, tail indent.
inline std::string describe(const AttributedText& storage, std::size_t index,
                            bool withParagraph = true) {
    const TextAttributes a = storage.attributes(index);
    std::string out;
    auto item = [&](const std::string& text) {
        if (!out.empty()) out += ' ';
        out += text;
    };
    if (a.font) {
        item(std::string(a.font->monospaced ? "mono " : "sans ") + number(a.font->size) + " " +
             std::to_string(a.font->weight));
    }
    if (a.foreground) item("fg=" + hex(*a.foreground));
    if (a.background) item("bg=" + hex(*a.background));
    if (a.paragraphStyle && withParagraph) {
        const ParagraphStyle& p = *a.paragraphStyle;
        item("para=" + number(p.lineHeightMultiple) + "," + number(p.paragraphSpacingBefore) + "," +
             number(p.paragraphSpacing) + "," + number(p.firstLineHeadIndent) + "," +
             number(p.headIndent) + "," + number(p.tailIndent));
    }
    if (a.underlineStyle) item("ul=" + std::to_string(*a.underlineStyle));
    if (a.underlineColor) item("ulc=" + hex(*a.underlineColor));
    if (a.strikethroughStyle) item("strike=" + std::to_string(*a.strikethroughStyle));
    if (a.obliqueness) item("slant=" + number(*a.obliqueness));
    if (a.ligature) item("lig=" + std::to_string(*a.ligature));
    if (key::mdMarker.of(a)) item("marker");
    if (key::mdHidden.of(a)) item("hidden");
    if (const auto& deco = key::mdDeco.of(a)) item("deco=" + *deco);
    if (const auto& link = key::mdLink.of(a)) item("link=" + *link);
    return out;
}

// The runs of one key that hold a value, each as "location:[text]" (a Bool key) or
// "location:[text]=value" (a text key), separated by spaces.
template <class Key>
std::string runs(const AttributedText& storage, const Key& key) {
    std::string out;
    for (const auto& run : storage.runs(key, TextRange{0, storage.length()})) {
        if (!run.value) continue;
        if (!out.empty()) out += " ";
        out += std::to_string(run.range.location) + ":[" +
               unicode::toUTF8(std::u16string_view(storage.string())
                                   .substr(run.range.location, run.range.length)) +
               "]";
        if constexpr (std::is_same_v<typename Key::Value, std::string>) out += "=" + *run.value;
    }
    return out;
}

}  // namespace tolva::probe
