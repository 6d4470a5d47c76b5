#pragma once

#include <cstddef>
#include <string_view>

#include "Platform/TextRange.hpp"

namespace tolva {

// The text view as `LiveInput::apply` drives it: one change request, the replacement, the
// view's own edit cycle, the step's name, and the selection afterwards.
class EditTarget {
  public:
    virtual ~EditTarget() = default;

    virtual std::size_t length() const = 0;
    // Whether the view lets the range be replaced (a view that is not editable refuses).
    virtual bool shouldChange(TextRange range, std::u16string_view text) = 0;
    virtual void replace(TextRange range, std::u16string_view text) = 0;
    // The edit cycle after a change: the document text is updated and the text restyled.
    virtual void didChange() = 0;
    virtual void nameStep(std::string_view name) = 0;
    virtual void select(TextRange selection) = 0;
    virtual void scrollToSelection() = 0;
};

}  // namespace tolva
