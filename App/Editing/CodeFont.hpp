/*
 * Makes the code face a stored choice of three, in an order that FontSettings::css also relies on
 * to index its codeStacks.
 */
#pragma once

#include "App/Editing/StoredChoice.hpp"

namespace tolva {

enum class CodeFontCase { geistMono, sfMono, menlo };

// The face of code.
struct CodeFont : StoredChoice<CodeFont, CodeFontCase, 3> {
    using StoredChoice::StoredChoice;
    using enum CodeFontCase;
    static constexpr std::array<std::string_view, 3> names{"geistMono", "sfMono", "menlo"};
};

}  // namespace tolva

template <>
struct std::hash<tolva::CodeFont> : tolva::StoredChoiceHash {};
