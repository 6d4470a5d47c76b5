#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/TextRange.hpp"

namespace tolva {

// Markdown-aware edits for the editor's keys: Return continues or ends a list item or block
// quote, Tab and Shift+Tab indent or outdent the list items of the selected lines, Ctrl+B and
// Ctrl+I wrap the selection in an emphasis marker or remove it. Each function only computes an
// edit; the caller applies it as one undoable change. Every position and length counts UTF-16
// code units of the text.
struct EditAssist {
    struct Edit {
        TextRange range;      // the characters to replace
        std::u16string text;  // the replacement
        TextRange selection;  // the selection to set afterwards, in the new text
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    // Return: none when the key should keep its ordinary meaning (a non-empty selection, a
    // caret beyond the text, the caret inside a marker, or a line that is neither a list item
    // nor a quote).
    static std::optional<Edit> newline(std::u16string_view text, TextRange selection);
    // Tab (outdent false) and Shift+Tab (outdent true) on the list items of the selected lines;
    // none unless the line of the selection's start is a list item and some line changes.
    static std::optional<Edit> indent(std::u16string_view text, TextRange selection, bool outdent);
    // Removes `marker` around or at both ends of the selection, or wraps the selection in it.
    static Edit toggleWrap(std::u16string_view text, TextRange selection,
                           std::u16string_view marker);
};

}  // namespace tolva
