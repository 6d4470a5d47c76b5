#pragma once

#include "App/Editing/StoredChoice.hpp"

namespace tolva {

enum class PaperSizeCase { a4, letter };

// The paper of PDF export; only the choice, the page dimensions belong to the export.
struct PaperSize : StoredChoice<PaperSize, PaperSizeCase, 2> {
    using StoredChoice::StoredChoice;
    using enum PaperSizeCase;
    static constexpr std::array<std::string_view, 2> names{"a4", "letter"};
};

}  // namespace tolva

template <>
struct std::hash<tolva::PaperSize> : tolva::StoredChoiceHash {};
