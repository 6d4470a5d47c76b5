#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Color.hpp"

namespace tolva {

// A decoration of the live editor, as the block styling records it in the `mdDeco` attribute
// and the view draws it behind the text. The stored texts are:
//   "code"                      every line of a code block
//   "quote:" depth ":" colour   every line of a block quote ("quote:2:#d6d5d1")
//   "hr"                        the line of a thematic break
//   "bullet"                    the marker of a bullet item without a task box
//   "box", "boxOn"              the "[ ]" or "[x]" of a task item
// This is the one place that reads and writes them.
struct Decoration {
    enum class Kind { code, quote, rule, bullet, box, tickedBox };

    Kind kind = Kind::code;
    // Quotes only: the nesting depth (1 for an outermost quote) and the colour text of the
    // innermost bar, "#" and six hexadecimal digits.
    int depth = 0;
    std::string colour;

    static Decoration code() { return Decoration{Kind::code, 0, {}}; }
    static Decoration quote(int depth, std::string_view colour) {
        return Decoration{Kind::quote, depth, std::string(colour)};
    }
    static Decoration rule() { return Decoration{Kind::rule, 0, {}}; }
    static Decoration bullet() { return Decoration{Kind::bullet, 0, {}}; }
    static Decoration box(bool ticked) {
        return Decoration{ticked ? Kind::tickedBox : Kind::box, 0, {}};
    }

    // The stored text.
    std::string stored() const;

    // Reads a stored text; none for any other text. A quote needs its depth and colour parts
    // (the text is split at ":" with empty parts dropped); a depth that is not a decimal
    // integer reads as 1.
    static std::optional<Decoration> parse(std::string_view stored);

    // The innermost bar's colour.
    Color barColour() const { return Color::fromHex(colour); }

    friend bool operator==(const Decoration&, const Decoration&) = default;
};

}  // namespace tolva
