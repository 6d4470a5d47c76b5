#pragma once

namespace tolva {

// Paragraph layout of a run of text, in points. Zero is the default for every setting (a line
// height multiple of 0 means the font's natural line height). A tail indent above zero is the
// line width from the head; at or below zero it is the distance from the trailing margin.
struct ParagraphStyle {
    double lineHeightMultiple = 0;
    double paragraphSpacingBefore = 0;
    double paragraphSpacing = 0;  // after the paragraph
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    double tailIndent = 0;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

}  // namespace tolva
