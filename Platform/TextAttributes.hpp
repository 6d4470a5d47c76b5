#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Platform/Color.hpp"
#include "Platform/FontDescription.hpp"
#include "Platform/ParagraphStyle.hpp"

namespace tolva {

// The attributes of one character, one optional field per key: an empty field means the
// character does not carry that key. Equal when every field is equal.
struct TextAttributes {
    std::optional<FontDescription> font;
    std::optional<Color> foreground;
    std::optional<Color> background;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<int> underlineStyle;  // 0 none, 1 single
    std::optional<Color> underlineColor;
    std::optional<int> strikethroughStyle;  // 0 none, 1 single
    std::optional<double> obliqueness;      // skew of the glyphs; 0 upright
    std::optional<int> ligature;            // 0 no ligatures, 1 the font's default ones
    // The live editor's own keys.
    std::optional<bool> mdMarker;       // markup that is hidden outside the active lines
    std::optional<bool> mdHidden;       // the glyph is suppressed
    std::optional<std::string> mdDeco;  // a decoration drawn behind the text
    std::optional<std::string> mdLink;  // the destination of a link

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// A typed attribute key: its position among the keys, its value type, its field in
// TextAttributes and its name.
template <std::size_t Index, class V, std::optional<V> TextAttributes::*Field>
struct AttributeKey {
    using Value = V;
    static constexpr std::size_t index = Index;
    static constexpr auto field = Field;
    std::string_view name;
};

namespace key {
inline constexpr AttributeKey<0, FontDescription, &TextAttributes::font> font{"font"};
inline constexpr AttributeKey<1, Color, &TextAttributes::foreground> foreground{"foreground"};
inline constexpr AttributeKey<2, Color, &TextAttributes::background> background{"background"};
inline constexpr AttributeKey<3, ParagraphStyle, &TextAttributes::paragraphStyle> paragraphStyle{
    "paragraphStyle"};
inline constexpr AttributeKey<4, int, &TextAttributes::underlineStyle> underlineStyle{
    "underlineStyle"};
inline constexpr AttributeKey<5, Color, &TextAttributes::underlineColor> underlineColor{
    "underlineColor"};
inline constexpr AttributeKey<6, int, &TextAttributes::strikethroughStyle> strikethroughStyle{
    "strikethroughStyle"};
inline constexpr AttributeKey<7, double, &TextAttributes::obliqueness> obliqueness{"obliqueness"};
inline constexpr AttributeKey<8, int, &TextAttributes::ligature> ligature{"ligature"};
inline constexpr AttributeKey<9, bool, &TextAttributes::mdMarker> mdMarker{"tolva.md.marker"};
inline constexpr AttributeKey<10, bool, &TextAttributes::mdHidden> mdHidden{"tolva.md.hidden"};
inline constexpr AttributeKey<11, std::string, &TextAttributes::mdDeco> mdDeco{"tolva.md.deco"};
inline constexpr AttributeKey<12, std::string, &TextAttributes::mdLink> mdLink{"tolva.md.link"};

// Every key, in index order; `std::apply` over it visits them all.
inline constexpr std::tuple all{font,           foreground,     background,         paragraphStyle,
                                underlineStyle, underlineColor, strikethroughStyle, obliqueness,
                                ligature,       mdMarker,       mdHidden,           mdDeco,
                                mdLink};
inline constexpr std::size_t count = std::tuple_size_v<decltype(all)>;
}  // namespace key

}  // namespace tolva
