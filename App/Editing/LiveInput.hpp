#pragma once

#include <optional>
#include <string_view>

#include "App/Editing/EditAssist.hpp"
#include "App/Editing/EditTarget.hpp"
#include "App/Editing/KeyPress.hpp"
#include "App/Editing/LiveDecorations.hpp"
#include "Platform/AttributedText.hpp"
#include "Platform/TextRange.hpp"

namespace tolva {

// The live editor's keys and clicks as edits: what Return, Tab, Shift+Tab, Ctrl+B and Ctrl+I
// do, what a click on a task box does, and how one edit is applied as one step.
struct LiveInput {
    // One step for the view to apply, with the name it is kept under (empty: none).
    struct Step {
        EditAssist::Edit edit;
        std::string_view name;
        friend bool operator==(const Step&, const Step&) = default;
    };

    // Names of the steps.
    static constexpr std::string_view toggleTaskName = "Toggle Task";
    static constexpr std::string_view indentName = "Indent";
    static constexpr std::string_view boldName = "Bold";
    static constexpr std::string_view italicName = "Italic";

    // The step a key press makes, or none when the key keeps its ordinary meaning:
    // - Return (with at most Caps Lock held) continues or ends a list item or quote;
    // - Tab indents and Shift+Tab outdents the list items of the selected lines (Caps Lock may
    //   be held);
    // - Ctrl+B and Ctrl+I with exactly Ctrl held (Caps Lock counts) wrap the selection in
    //   "**" or "*", or unwrap it.
    // Return and Tab are left alone in a code block, where they insert a plain newline or a
    // tab.
    static std::optional<Step> route(const KeyPress& press, const AttributedText& text,
                                     TextRange selection);

    // Whether the character at the selection's start (the last one for a caret at the end)
    // lies in a code block.
    static bool inCodeBlock(const AttributedText& text, TextRange selection);

    // The step a click on a task box makes: its mark turns to "x" or back to a blank; the
    // selection stays.
    static Step toggleTask(const LiveDecorations::TaskBox& box, TextRange selection);

    // Applies one edit as one step: the range is clamped to the text, the view is asked, the
    // characters are replaced and the edit cycle runs, the step is named (when `name` is not
    // empty), and the selection, clamped to the new text, is set and scrolled into view.
    // False, with nothing changed, when the view refuses.
    static bool apply(EditTarget& target, const EditAssist::Edit& edit, std::string_view name);

    static TextRange clamp(TextRange range, std::size_t length);
};

}  // namespace tolva
