/*
 * Builds the starting attributes afresh from the palette and fonts on each call, so no cached set
 * can go stale.
 */
#include "App/Editing/LiveStyle.hpp"

namespace tolva {

TextAttributes LiveStyle::base() const {
    TextAttributes attributes;
    attributes.font = fonts.font(false, fonts.size, 400);
    attributes.foreground = Color::fromHex(p.fg);
    ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = 1.22;
    paragraph.paragraphSpacing = 2;
    attributes.paragraphStyle = paragraph;
    return attributes;
}

}  // namespace tolva
