#include "App/Editing/FontSettings.hpp"

#include <fontconfig/fontconfig.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace tolva {

namespace {

struct WeightStep {
    std::string_view name;  // the style part of a named face
    int weight;             // on the CSS scale
};

// Every bound is inclusive: a weight equal to a bound takes the higher step.
WeightStep snap(double weight) {
    if (weight >= 690) return {"Bold", 700};
    if (weight >= 590) return {"SemiBold", 600};
    if (weight >= 490) return {"Medium", 500};
    return {"Regular", 400};
}

// Numbers in the cache key in their ordinary decimal form ("16.0", "16.0000001").
void appendNumber(std::string& out, double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    if (text.find_first_of(".einf") == std::string_view::npos) out += ".0";
}

std::string withoutSpaces(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c != ' ') out += *c;
    }
    return out;
}

const char* text(const FcChar8* value) { return reinterpret_cast<const char*>(value); }

// Whether `font` is the face called `name`: by its PostScript name, or by the usual PostScript
// form of its family and style ("Geist Mono" + "SemiBold" is "GeistMono-SemiBold"), which is
// how the named instances of a variable font are found.
bool isFace(FcPattern* font, std::string_view name) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch &&
        name == text(value)) {
        return true;
    }
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return false;
    FcChar8* style = nullptr;
    for (int s = 0; FcPatternGetString(font, FC_STYLE, s, &style) == FcResultMatch; ++s) {
        if (withoutSpaces(text(style)) != name.substr(dash + 1)) continue;
        for (int f = 0; FcPatternGetString(font, FC_FAMILY, f, &value) == FcResultMatch; ++f) {
            if (withoutSpaces(text(value)) == name.substr(0, dash)) return true;
        }
    }
    return false;
}

// The family of the installed face called `name`, among the system's fonts and those the
// application registered for itself; none when fontconfig knows no such face. The font sets
// are read in place, so a lookup allocates nothing per font.
std::optional<std::string> installedFamily(std::string_view name) {
    for (FcSetName set : {FcSetApplication, FcSetSystem}) {
        FcFontSet* fonts = FcConfigGetFonts(nullptr, set);
        if (!fonts) continue;
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            if (isFace(fonts->fonts[i], name) &&
                FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
                return std::string(text(family));
            }
        }
    }
    return std::nullopt;
}

// The generic families through which fontconfig and Pango find the desktop's fonts.
constexpr std::string_view systemFamily = "system-ui";
constexpr std::string_view monospacedSystemFamily = "monospace";
constexpr std::string_view serifSystemFamily = "serif";

FontDescription systemFont(bool mono, double size, int weight) {
    return FontDescription{std::string(mono ? monospacedSystemFamily : systemFamily), "", size,
                           weight, mono};
}

}  // namespace

std::optional<std::string> FontSettings::faceName(bool mono, double weight) const {
    const std::string step(snap(weight).name);
    if (mono) {
        switch (code.value) {
            case CodeFont::geistMono:
                return "GeistMono-" + step;
            case CodeFont::sfMono:
                return std::nullopt;
            case CodeFont::menlo:
                return weight >= 590 ? "Menlo-Bold" : "Menlo-Regular";
        }
        return std::nullopt;
    }
    switch (text.value) {
        case TextFont::geist:
            return "Geist-" + step;
        case TextFont::system:
        case TextFont::newYork:
            return std::nullopt;
        case TextFont::charter:
            return weight >= 590 ? "Charter-Bold" : "Charter-Roman";
        case TextFont::avenir:
            return weight >= 690   ? "AvenirNext-Bold"
                   : weight >= 590 ? "AvenirNext-DemiBold"
                   : weight >= 490 ? "AvenirNext-Medium"
                                   : "AvenirNext-Regular";
    }
    return std::nullopt;
}

const FontDescription& FontSettings::font(bool mono, double size, double weight) const {
    static std::unordered_map<std::string, FontDescription> cache;

    std::string key(mono ? code.rawValue() : text.rawValue());
    key += '|';
    appendNumber(key, size);
    key += '|';
    appendNumber(key, weight);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    const int snapped = snap(weight).weight;
    std::optional<FontDescription> made;
    if (std::optional<std::string> name = faceName(mono, weight)) {
        if (std::optional<std::string> family = installedFamily(*name)) {
            made = FontDescription{std::move(*family), std::move(*name), size, snapped, mono};
        }
    } else if (!mono && text == TextFont::newYork) {
        // The serif design of the system font.
        made = FontDescription{std::string(serifSystemFamily), "", size, snapped, false};
    }
    if (!made) made = systemFont(mono, size, snapped);
    return cache.emplace(std::move(key), std::move(*made)).first->second;
}

std::string FontSettings::css(bool includeSize) const {
    static constexpr std::array<std::string_view, 5> textStacks{
        "'Geist',-apple-system,system-ui,sans-serif", "-apple-system,system-ui,sans-serif",
        "ui-serif,'New York',Georgia,serif",          "Charter,'Iowan Old Style',Georgia,serif",
        "'Avenir Next',-apple-system,sans-serif",
    };
    static constexpr std::array<std::string_view, 3> codeStacks{
        "'Geist Mono',ui-monospace,Menlo,monospace",
        "ui-monospace,'SF Mono',Menlo,monospace",
        "Menlo,ui-monospace,monospace",
    };
    std::string out = "body{font-family:";
    out += textStacks[text.position()];
    // A size that is not finite writes no size; every caller passes one in 13...22.
    if (includeSize && std::isfinite(size)) {
        const double clamped = std::fmax(std::fmin(size, 1e15), -1e15);
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer,
                                          static_cast<long long>(std::trunc(clamped)) + 1);
        out += ";font-size:";
        out.append(buffer, result.ptr);
        out += "px";
    }
    out += "}code,kbd,pre code,pre .lang{font-family:";
    out += codeStacks[code.position()];
    out += '}';
    return out;
}

}  // namespace tolva
