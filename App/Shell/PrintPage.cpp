/*
 * Builds the print stylesheet, opens collapsed sections by text replacement and gives each paper
 * its size in points.
 */
#include "App/Shell/PrintPage.hpp"

namespace tolva {

Palette PrintPage::palette() {
    return Palette{false,     "#ffffff", "#141414", "#6f6e6b", "#e6e5e2", "#f4f4f1",
                   "#141414", "#8a5a2b", "#d6d5d1", "#141414", "#ffffff"};
}

std::string PrintPage::css(const FontSettings& fonts) {
    std::string out = palette().css();
    out += fonts.css(false);
    // The rules come last, so that at equal specificity they win over the palette's and the fonts'
    // CSS.
    out += rules;
    return out;
}

std::string PrintPage::openDetails(std::string page) {
    static constexpr std::string_view closed = "<details>";
    static constexpr std::string_view open = "<details open>";
    std::string::size_type at = page.find(closed);
    if (at == std::string::npos) return page;
    std::string out;
    // Each replacement adds five characters, so the 64 spare ones cover twelve sections before the
    // string has to grow.
    out.reserve(page.size() + 64);
    std::string::size_type from = 0;
    for (; at != std::string::npos; at = page.find(closed, from)) {
        out.append(page, from, at - from);
        out += open;
        from = at + closed.size();
    }
    out.append(page, from, std::string::npos);
    return out;
}

PrintPage::Geometry PrintPage::geometry(PaperSize paper) {
    if (paper == PaperSize::letter) return Geometry{612, 792};
    return Geometry{595, 842};
}

}  // namespace tolva
