#include "App/Editing/FontSettings.hpp"

#include <fontconfig/fontconfig.h>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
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

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::string withoutSpaces(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c != ' ') out += *c;
    }
    return out;
}

// The family of the installed face called `name`: its PostScript name, or the usual
// PostScript form of its family and style ("Geist Mono" + "SemiBold" is
// "GeistMono-SemiBold"), which is how the named instances of a variable font are found.
// None when fontconfig knows no such face.
std::optional<std::string> installedFamily(std::string_view name) {
    std::unique_ptr<FcPattern, PatternDeleter> all(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, nullptr));
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
        FcFontList(nullptr, all.get(), objects.get()));
    if (!fonts) return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
        FcChar8* postscript = nullptr;
        if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &postscript) == FcResultMatch &&
            name == reinterpret_cast<const char*>(postscript)) {
            return std::string(reinterpret_cast<const char*>(family));
        }
        FcChar8* style = nullptr;
        for (int s = 0; FcPatternGetString(font, FC_STYLE, s, &style) == FcResultMatch; ++s) {
            for (int f = 0; FcPatternGetString(font, FC_FAMILY, f, &family) == FcResultMatch; ++f) {
                const std::string formed = withoutSpaces(reinterpret_cast<const char*>(family)) +
                                           "-" + withoutSpaces(reinterpret_cast<const char*>(style));
                if (formed == name) {
                    FcPatternGetString(font, FC_FAMILY, 0, &family);
                    return std::string(reinterpret_cast<const char*>(family));
                }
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
            case CodeFont::geistMono: return "GeistMono-" + step;
            case CodeFont::sfMono: return std::nullopt;
            case CodeFont::menlo: return weight >= 590 ? "Menlo-Bold" : "Menlo-Regular";
        }
        return std::nullopt;
    }
    switch (text.value) {
        case TextFont::geist: return "Geist-" + step;
        case TextFont::system:
        case TextFont::newYork: return std::nullopt;
        case TextFont::charter: return weight >= 590 ? "Charter-Bold" : "Charter-Roman";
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
        "'Geist',-apple-system,system-ui,sans-serif",
        "-apple-system,system-ui,sans-serif",
        "ui-serif,'New York',Georgia,serif",
        "Charter,'Iowan Old Style',Georgia,serif",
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
