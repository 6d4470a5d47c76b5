#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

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
    // Keys that the application defines for itself and names with FlagKey and TextKey: the
    // text storage keeps and compares their values and gives them no meaning.
    std::array<std::optional<bool>, 2> flags;
    std::array<std::optional<std::string>, 2> texts;

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// A typed attribute key: its position among the keys, its value type, its field in
// TextAttributes and its name.
template <std::size_t Index, class V, std::optional<V> TextAttributes::*Field>
struct AttributeKey {
    using Value = V;
    static constexpr std::size_t index = Index;
    std::string_view name;

    static std::optional<V>& of(TextAttributes& attributes) { return attributes.*Field; }
    static const std::optional<V>& of(const TextAttributes& attributes) {
        return attributes.*Field;
    }
};

// A key of the application's own: one of the slots of TextAttributes::flags (a bool value) or
// TextAttributes::texts (a text value). The application gives it its name.
template <std::size_t Index, class V, std::size_t Slot>
struct CustomAttributeKey {
    using Value = V;
    static constexpr std::size_t index = Index;
    std::string_view name;

    static std::optional<V>& of(TextAttributes& attributes) { return slots(attributes)[Slot]; }
    static const std::optional<V>& of(const TextAttributes& attributes) {
        return slots(attributes)[Slot];
    }

  private:
    template <class A>
    static auto& slots(A& attributes) {
        if constexpr (std::is_same_v<V, bool>) {
            return attributes.flags;
        } else {
            return attributes.texts;
        }
    }
};

template <std::size_t Slot>
using FlagKey = CustomAttributeKey<9 + Slot, bool, Slot>;
template <std::size_t Slot>
using TextKey = CustomAttributeKey<11 + Slot, std::string, Slot>;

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
// The application's slots under their own names; the application names them again for use.
inline constexpr FlagKey<0> flag0{"flag0"};
inline constexpr FlagKey<1> flag1{"flag1"};
inline constexpr TextKey<0> text0{"text0"};
inline constexpr TextKey<1> text1{"text1"};

// Every key, in index order; `std::apply` over it visits them all.
inline constexpr std::tuple all{font,
                                foreground,
                                background,
                                paragraphStyle,
                                underlineStyle,
                                underlineColor,
                                strikethroughStyle,
                                obliqueness,
                                ligature,
                                flag0,
                                flag1,
                                text0,
                                text1};
inline constexpr std::size_t count = std::tuple_size_v<decltype(all)>;
}  // namespace key

}  // namespace tolva
