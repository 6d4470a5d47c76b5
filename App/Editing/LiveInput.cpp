/*
 * Turns key presses and clicks on task boxes into edit steps, and carries an edit out on a target.
 * Routing and toggling only compute a step from the text and selection; nothing changes until
 * apply receives its edit and name. An edit's range counts in the text before the replacement and
 * its selection in the text after it, so each is clamped against a different length. No state is
 * kept between calls.
 */
#include "App/Editing/LiveInput.hpp"

#include <algorithm>

#include "App/Editing/Decoration.hpp"
#include "App/Editing/EditorAttributes.hpp"

namespace tolva {

std::optional<LiveInput::Step> LiveInput::route(const KeyPress& press, const AttributedText& text,
                                                TextRange selection) {
    const unsigned held = press.modifiers & ~unsigned(KeyPress::capsLock);
    switch (press.key) {
        case KeyPress::Key::enter: {
            if (held != 0 || inCodeBlock(text, selection)) return std::nullopt;
            std::optional<EditAssist::Edit> edit = EditAssist::newline(text.string(), selection);
            if (!edit) return std::nullopt;
            return Step{std::move(*edit), {}};
        }
        case KeyPress::Key::tab:
        case KeyPress::Key::backtab: {
            const bool outdent = press.key == KeyPress::Key::backtab;
            // Shift may accompany backtab but not tab: with tab its bit survives the mask below
            // and the key keeps its ordinary meaning.
            const unsigned allowed = outdent ? unsigned(KeyPress::shift) : 0u;
            if ((held & ~allowed) != 0) return std::nullopt;
            if (inCodeBlock(text, selection)) return std::nullopt;
            std::optional<EditAssist::Edit> edit =
                EditAssist::indent(text.string(), selection, outdent);
            if (!edit) return std::nullopt;
            return Step{std::move(*edit), indentName};
        }
        case KeyPress::Key::letter: {
            if (press.modifiers != KeyPress::control) return std::nullopt;
            if (press.letter == U'b') {
                return Step{EditAssist::toggleWrap(text.string(), selection, u"**"), boldName};
            }
            if (press.letter == U'i') {
                return Step{EditAssist::toggleWrap(text.string(), selection, u"*"), italicName};
            }
            return std::nullopt;
        }
        case KeyPress::Key::other:
            return std::nullopt;
    }
    return std::nullopt;
}

bool LiveInput::inCodeBlock(const AttributedText& text, TextRange selection) {
    // Leaves before length() - 1 could wrap around on an empty text.
    if (text.length() == 0) return false;
    const std::optional<std::string>& value =
        text.value(key::mdDeco, std::min(selection.location, text.length() - 1));
    return value && *value == Decoration::code().stored();
}

LiveInput::Step LiveInput::toggleTask(const LiveDecorations::TaskBox& box, TextRange selection) {
    // A box at 10 has its mark at 11; one unit replaces one, so the selection's offsets still
    // hold.
    return Step{
        EditAssist::Edit{TextRange{box.range.location + 1, 1}, box.ticked ? u" " : u"x", selection},
        toggleTaskName};
}

TextRange LiveInput::clamp(TextRange range, std::size_t length) {
    // Bounding the start first keeps the subtraction from wrapping: with length 10, {8, 5} becomes
    // {8, 2} and {12, 3} becomes {10, 0}.
    const std::size_t location = std::min(range.location, length);
    return TextRange{location, std::min(range.length, length - location)};
}

bool LiveInput::apply(EditTarget& target, const EditAssist::Edit& edit, std::string_view name) {
    const TextRange range = clamp(edit.range, target.length());
    if (!target.shouldChange(range, edit.text)) return false;
    target.replace(range, edit.text);
    target.didChange();
    if (!name.empty()) target.nameStep(name);
    // The length is read again because the replacement may have changed it.
    target.select(clamp(edit.selection, target.length()));
    target.scrollToSelection();
    return true;
}

}  // namespace tolva
