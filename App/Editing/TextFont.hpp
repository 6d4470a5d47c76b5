/*
 * Ties each font case to its stored name and makes the choice hashable.
 */
#pragma once

#include "App/Editing/StoredChoice.hpp"

namespace tolva {

enum class TextFontCase { geist, system, newYork, charter, avenir };

// The face of running text.
struct TextFont : StoredChoice<TextFont, TextFontCase, 5> {
    using StoredChoice::StoredChoice;
    using enum TextFontCase;
    // Indexed by the enum's value, so both lists must keep the same order.
    static constexpr std::array<std::string_view, 5> names{"geist", "system", "newYork", "charter",
                                                           "avenir"};
};

}  // namespace tolva

template <>
struct std::hash<tolva::TextFont> : tolva::StoredChoiceHash {};
