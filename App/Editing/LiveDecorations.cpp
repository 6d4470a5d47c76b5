/*
 * Turns the decoration attributes of styled text into shapes to paint, and answers clicks from the
 * same geometry. `shapes` walks the attribute runs in the visible range, parses each value and
 * hands it to the helper for its kind; the helpers append to one vector, so shapes come out in run
 * order. Hit testing starts from the character nearest a point and then checks real boxes, since
 * the nearest character may be far away. Drawing and clicking share `boxRect`, which keeps the
 * painted task box and its target aligned. Nothing is kept between calls.
 */
#include "App/Editing/LiveDecorations.hpp"

#include <cmath>
#include <set>

#include "App/Editing/Decoration.hpp"
#include "App/Editing/EditorAttributes.hpp"
#include "Platform/ExternalLink.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/SafeURL.hpp"

namespace tolva {

namespace {

// Geometry of the decorations, in points.
constexpr double codeCornerRadius = 10;
constexpr double codeOverhang = 4;  // beyond the text on each side
constexpr double barOffset = 2;     // first quote bar, from the text's left edge
constexpr double barStep = 18;      // between the bars of nested quotes
constexpr double barWidth = 2.5;
constexpr double bulletDiameter = 5;
constexpr double boxCornerRadius = 4;
constexpr double boxSlop = 4;    // a click this far outside a task box still hits it
constexpr double glyphSlop = 2;  // and this far outside a character's glyph

DecorationShape fill(Rect rect, Color colour) {
    return DecorationShape{DecorationShape::Kind::fill, colour, rect};
}

void code(const AttributedText& text, const AttributeRun<std::string>& run,
          const TextGeometry& geometry, const Palette& palette, std::set<std::size_t>& drawn,
          std::vector<DecorationShape>& out) {
    // A block is drawn once from the start of its whole run, so scrolling within a tall block
    // never shows a second set of corners.
    TextRange whole;
    // Looks up the attribute again to get the full extent of its run in `whole`, because
    // `run.range` may cover just a part of the block.
    text.value(key::mdDeco, run.range.location, &whole);
    // The start of the block is its key: a second run of the same block finds it already in the
    // set and adds nothing.
    if (!drawn.insert(whole.location).second) return;
    const Rect lines = geometry.extent(whole);
    if (lines.isEmpty()) return;
    const TextGeometry::Column column = geometry.column();
    // The inset is measured from the column's edge, so the background ends `codeOverhang` outside
    // the text. With a padding of 10 it moves in by 6 on each side, leaving 4 points between its
    // edge and the text.
    const Rect background = Rect{column.x, lines.y, column.width, lines.height}.insetBy(
        column.padding - codeOverhang, 0);
    out.push_back(DecorationShape{DecorationShape::Kind::roundedFill,
                                  Color::fromHex(palette.codeBg), background, codeCornerRadius});
}

void quote(const Decoration& decoration, TextRange range, const TextGeometry& geometry,
           const Palette& palette, std::vector<DecorationShape>& out) {
    const TextGeometry::Column column = geometry.column();
    // A depth below 1 still gives one bar. That bar takes the outer colour, since its index 1
    // doesn't equal the depth.
    const int bars = std::max(decoration.depth, 1);
    const Color outer = Color::fromHex(palette.bar);
    const Color inner = decoration.barColour();
    for (const Rect& fragment : geometry.fragments(range)) {
        for (int i = 1; i <= bars; ++i) {
            // Bars count from 1 at the left: for depth 3 they stand 2, 20 and 38 points from the
            // text's left edge. Taking y and height from the fragment gives a wrapped quote its
            // bars on every line.
            const Rect bar{column.x + column.padding + barOffset + (i - 1) * barStep, fragment.y,
                           barWidth, fragment.height};
            // Just the innermost bar, the one whose index equals the depth, has the decoration's
            // own colour.
            out.push_back(fill(bar, i == decoration.depth ? inner : outer));
        }
    }
}

void rule(const AttributedText& text, TextRange range, const TextGeometry& geometry,
          const Palette& palette, std::vector<DecorationShape>& out) {
    // On the caret's line the dashes show instead.
    if (!text.value(key::mdHidden, range.location)) return;
    // The first fragment alone places the rule; rounding its middle puts the top of the 1-point
    // line on a whole coordinate.
    const std::vector<Rect> fragments = geometry.fragments(range);
    if (fragments.empty()) return;
    const TextGeometry::Column column = geometry.column();
    out.push_back(fill(Rect{column.x + column.padding, std::round(fragments.front().midY()),
                            column.width - 2 * column.padding, 1},
                       Color::fromHex(palette.rule)));
}

void bullet(TextRange range, const TextGeometry& geometry, const Palette& palette,
            std::vector<DecorationShape>& out) {
    const std::optional<TextGeometry::GlyphBox> glyphs = geometry.glyphBox(range);
    if (!glyphs) return;
    // Centred at half the x-height above the baseline.
    const double r = bulletDiameter * 0.5;
    // y grows downwards, so going up from the baseline subtracts. With a baseline of 100 and an
    // x-height of 8 the centre is at 96 and the circle's top at 93.5.
    out.push_back(DecorationShape{
        DecorationShape::Kind::circle, Color::fromHex(palette.muted),
        Rect{glyphs->bounds.midX() - r, glyphs->baseline - glyphs->xHeight * 0.5 - r,
             bulletDiameter, bulletDiameter}});
}

void box(bool ticked, TextRange range, const TextGeometry& geometry, const Palette& palette,
         std::vector<DecorationShape>& out) {
    const std::optional<TextGeometry::GlyphBox> glyphs = geometry.glyphBox(range);
    if (!glyphs) return;
    const Rect square = LiveDecorations::boxRect(*glyphs, geometry.bodyFont());
    if (!ticked) {
        // The inset of 0.75 is half the stroke width of 1.5, so a stroke centred on this outline
        // reaches the edge of the square and not past it, matching the size of a ticked box.
        out.push_back(DecorationShape{DecorationShape::Kind::roundedStroke,
                                      Color::fromHex(palette.bar), square.insetBy(0.75, 0.75), 3.5,
                                      1.5});
        return;
    }
    out.push_back(DecorationShape{DecorationShape::Kind::roundedFill, Color::fromHex(palette.box),
                                  square, boxCornerRadius});
    const double d = square.width;
    DecorationShape check{DecorationShape::Kind::checkMark, Color::fromHex(palette.boxFg), square,
                          0, 1.8};
    // The three points are left end, bottom corner and right tip, as fractions of the side so the
    // mark scales with the font. For a side of 15 they lie at (3.6, 7.8), (6.45, 10.95) and (11.7,
    // 4.2) from the square's top left.
    check.points = {Point{square.minX() + 0.24 * d, square.midY() + 0.02 * d},
                    Point{square.minX() + 0.43 * d, square.maxY() - 0.27 * d},
                    Point{square.maxX() - 0.22 * d, square.minY() + 0.28 * d}};
    out.push_back(check);
}

}  // namespace

std::vector<DecorationShape> LiveDecorations::shapes(const AttributedText& text, TextRange visible,
                                                     const TextGeometry& geometry,
                                                     const Palette& palette) {
    std::vector<DecorationShape> out;
    if (text.length() == 0) return out;
    // Lives for one call: each repaint starts with no block drawn.
    std::set<std::size_t> drawnCode;
    for (const AttributeRun<std::string>& run : text.runs(key::mdDeco, visible)) {
        if (!run.value) continue;
        const std::optional<Decoration> decoration = Decoration::parse(*run.value);
        // A value that doesn't parse as a decoration is passed over without stopping the rest.
        if (!decoration) continue;
        switch (decoration->kind) {
            case Decoration::Kind::code:
                code(text, run, geometry, palette, drawnCode, out);
                break;
            case Decoration::Kind::quote:
                quote(*decoration, run.range, geometry, palette, out);
                break;
            case Decoration::Kind::rule:
                rule(text, run.range, geometry, palette, out);
                break;
            case Decoration::Kind::bullet:
                bullet(run.range, geometry, palette, out);
                break;
            case Decoration::Kind::box:
            case Decoration::Kind::tickedBox:
                box(decoration->kind == Decoration::Kind::tickedBox, run.range, geometry, palette,
                    out);
                break;
        }
    }
    return out;
}

Rect LiveDecorations::boxRect(const TextGeometry::GlyphBox& glyphs,
                              const TextGeometry::BodyFont& body) {
    // A square centred on the bracket text and on the middle of the capital letters.
    const double d = std::round(body.size * 0.95);
    // The side depends on the body font, not on the brackets' width, so ticking a box doesn't
    // resize it. For size 16 the side is 15; brackets 13 wide at x 100 give x 99, and a baseline
    // of 50 with a cap height of 11 gives y 37.
    return Rect{std::round(glyphs.bounds.minX() + (glyphs.bounds.width - d) * 0.5),
                std::round(glyphs.baseline - body.capHeight * 0.5 - d * 0.5), d, d};
}

std::optional<LiveDecorations::TaskBox> LiveDecorations::taskBox(const AttributedText& text,
                                                                 const TextGeometry& geometry,
                                                                 Point p) {
    if (text.length() == 0) return std::nullopt;
    const std::optional<std::size_t> nearest = geometry.characterNearest(p);
    if (!nearest) return std::nullopt;
    // The whole line is searched, because a click in the margin around a box may be nearest to a
    // character outside the box's own run.
    const TextRange line = text.lineRange(TextRange{*nearest, 0});
    const TextGeometry::BodyFont body = geometry.bodyFont();
    for (const AttributeRun<std::string>& run : text.runs(key::mdDeco, line)) {
        if (!run.value) continue;
        const std::optional<Decoration> decoration = Decoration::parse(*run.value);
        if (!decoration || (decoration->kind != Decoration::Kind::box &&
                            decoration->kind != Decoration::Kind::tickedBox)) {
            continue;
        }
        const std::optional<TextGeometry::GlyphBox> glyphs = geometry.glyphBox(run.range);
        if (!glyphs) continue;
        // A negative inset grows the square by the slop on each side.
        if (!boxRect(*glyphs, body).insetBy(-boxSlop, -boxSlop).contains(p)) continue;
        // The attribute can outlive the text it described: after an edit whose restyle is still
        // waiting, a box run may have lost a character. Comparing the characters keeps such a run
        // from being reported; lower-casing lets "[X]" match.
        const std::u16string written = unicode::lowercased(
            std::u16string_view(text.string()).substr(run.range.location, run.range.length));
        if (written != u"[ ]" && written != u"[x]") continue;
        return TaskBox{run.range, decoration->kind == Decoration::Kind::tickedBox};
    }
    return std::nullopt;
}

std::optional<std::size_t> LiveDecorations::characterAt(const AttributedText& text,
                                                        const TextGeometry& geometry, Point p) {
    if (text.length() == 0) return std::nullopt;
    const std::optional<std::size_t> nearest = geometry.characterNearest(p);
    if (!nearest) return std::nullopt;
    const std::optional<Rect> glyph = geometry.characterBox(*nearest);
    // Without this test a click in the blank space after a line would hit that line's last
    // character.
    if (!glyph || !glyph->insetBy(-glyphSlop, -glyphSlop).contains(p)) return std::nullopt;
    return nearest;
}

std::optional<std::string> LiveDecorations::link(const AttributedText& text,
                                                 const TextGeometry& geometry, Point p) {
    const std::optional<std::size_t> index = characterAt(text, geometry, p);
    if (!index) return std::nullopt;
    const std::optional<std::string>& destination = text.value(key::mdLink, *index);
    if (!destination) return std::nullopt;
    // A refused destination gives the same empty result as text without a link, so callers need no
    // second check.
    return openableURI(*destination);
}

std::optional<std::string> LiveDecorations::openableURI(std::string_view destination) {
    std::optional<std::string> uri = SafeURL::of(std::optional(destination));
    // The page's rule judges the scheme with blanks and controls taken out; what is opened is
    // the text it returns, so the scheme is checked again on exactly that text.
    if (!uri || !ExternalLink::isOpenable(*uri)) return std::nullopt;
    return uri;
}

}  // namespace tolva
