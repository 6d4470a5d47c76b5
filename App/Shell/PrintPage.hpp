#pragma once

#include <string>
#include <string_view>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/Palette.hpp"
#include "App/Editing/PaperSize.hpp"

namespace tolva {

// How a document is laid out for PDF: a fixed light palette whatever the window's theme, the
// caller's font faces without its size, print rules that keep blocks whole and headings with
// what follows, collapsible sections printed open, and the page geometry of each paper.
struct PrintPage {
    // The print palette: the latte theme's colours, built afresh for each export.
    static Palette palette();

    // Seven rules joined by line feeds, 315 bytes.
    static constexpr std::string_view rules =
        "html,body{-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"
        "body{font-size:11pt;line-height:1.65}\n"
        "main{max-width:none;padding:0}\n"
        "main>:first-child{margin-top:0!important}\n"
        "main>:last-child{margin-bottom:0!important}\n"
        "pre,table,img,blockquote,.alert,.math,tr{break-inside:avoid}\n"
        "h1,h2,h3,h4{break-after:avoid}";

    // The print palette's CSS, the faces of `fonts` (no size) and the rules, in that order with
    // nothing between them.
    static std::string css(const FontSettings& fonts);

    // `page` with every exact "<details>" written "<details open>"; nothing else changes.
    static std::string openDetails(std::string page);

    // The paper in points, with 54 points of margin on every side.
    struct Geometry {
        double width = 0;
        double height = 0;
        double margin = 54;
        double printableWidth() const { return width - 2 * margin; }
        double printableHeight() const { return height - 2 * margin; }
        friend bool operator==(const Geometry&, const Geometry&) = default;
    };
    static Geometry geometry(PaperSize paper);
};

}  // namespace tolva
