/*
 * Checks how key presses become text edits and how those edits reach a view, with no real editor
 * behind them. Routing and task toggling are tested as calls that return a step: a range to
 * replace, its new text, the selection afterwards and a name for the step. Applying is tested
 * against a fake target that logs each call, so the order of calls is checked along with the
 * resulting text. Positions count UTF-16 units, and edit ranges refer to the text before the edit
 * while selections refer to the text after it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "App/Editing/LiveInput.hpp"
#include "Platform/Unicode.hpp"
#include "StyleProbe.hpp"

namespace tolva {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// LiveInput and not in the unnamed one below. It makes a failed comparison show the range, text,
// selection and name in readable form.
void PrintTo(const LiveInput::Step& step, std::ostream* out) {
    *out << "{(" << step.edit.range.location << "," << step.edit.range.length << ") \""
         << unicode::toUTF8(step.edit.text) << "\" sel (" << step.edit.selection.location << ","
         << step.edit.selection.length << ") \"" << step.name << "\"}";
}

}  // namespace tolva

namespace {

using tolva::AttributedText;
using tolva::EditAssist;
using tolva::EditTarget;
using tolva::KeyPress;
using tolva::LiveDecorations;
using tolva::LiveInput;
using tolva::TextRange;
using Key = KeyPress::Key;
using Edit = EditAssist::Edit;

constexpr unsigned ctrl = KeyPress::control;
constexpr unsigned shift = KeyPress::shift;
constexpr unsigned caps = KeyPress::capsLock;

KeyPress letter(char32_t c, unsigned modifiers) { return KeyPress{Key::letter, c, modifiers}; }
// The character is 0 because these presses are told apart by the key alone; only letter() fills it
// in.
KeyPress key(Key k, unsigned modifiers = 0) { return KeyPress{k, 0, modifiers}; }

// Splices the edit into a copy: the text before the range, the new text, then the rest. The range
// has to lie within the text, since substr throws when its start is past the end.
std::u16string applied(std::u16string_view text, const Edit& edit) {
    std::u16string out(text.substr(0, edit.range.location));
    out += edit.text;
    out += text.substr(edit.range.end());
    return out;
}

TEST(LiveInput, KeysMakeAStepOrPassOn) {
    struct Case {
        const char* name;
        std::u16string text;
        TextRange selection;
        KeyPress press;
        std::optional<LiveInput::Step> expected;
    };
    // The opening fence takes 0 to 3 and "- a" takes 4 to 6, so a caret at 7 is at the end of that
    // line and a selection of {4, 1} is the "-".
    const std::u16string code = u"```\n- a\n```\n";
    const Case cases[] = {
        {"Return continues a list item",
         u"- a",
         {3, 0},
         key(Key::enter),
         LiveInput::Step{Edit{{3, 0}, u"\n- ", {6, 0}}, {}}},
        {"Return with Caps Lock continues too",
         u"- a",
         {3, 0},
         key(Key::enter, caps),
         LiveInput::Step{Edit{{3, 0}, u"\n- ", {6, 0}}, {}}},
        {"Shift+Return is a plain newline", u"- a", {3, 0}, key(Key::enter, shift), std::nullopt},
        {"Ctrl+Return is the text view's", u"- a", {3, 0}, key(Key::enter, ctrl), std::nullopt},
        {"Return in code, on a line like a list item", code, {7, 0}, key(Key::enter), std::nullopt},
        {"Return in a paragraph", u"plain", {5, 0}, key(Key::enter), std::nullopt},
        {"Tab indents a list item",
         u"- a",
         {3, 0},
         key(Key::tab),
         LiveInput::Step{Edit{{0, 3}, u"    - a", {7, 0}}, LiveInput::indentName}},
        {"Shift+Tab outdents it",
         u"  - a",
         {5, 0},
         key(Key::backtab, shift),
         LiveInput::Step{Edit{{0, 5}, u"- a", {3, 0}}, LiveInput::indentName}},
        {"Shift+Tab on an unindented item", u"- a", {3, 0}, key(Key::backtab, shift), std::nullopt},
        {"Tab in code inserts a tab", code, {7, 0}, key(Key::tab), std::nullopt},
        {"Ctrl+Tab moves the focus", u"- a", {3, 0}, key(Key::tab, ctrl), std::nullopt},
        {"Ctrl+B with no selection",
         u"ab",
         {1, 0},
         letter(U'b', ctrl),
         LiveInput::Step{Edit{{1, 0}, u"****", {3, 0}}, LiveInput::boldName}},
        {"Ctrl+B in code wraps too",
         code,
         {4, 1},
         letter(U'b', ctrl),
         LiveInput::Step{Edit{{4, 1}, u"**-**", {6, 1}}, LiveInput::boldName}},
        {"Ctrl+I on a word between bold markers",
         u"**w**",
         {2, 1},
         letter(U'i', ctrl),
         LiveInput::Step{Edit{{1, 3}, u"w", {1, 1}}, LiveInput::italicName}},
        {"Ctrl+Shift+B", u"ab", {1, 0}, letter(U'b', ctrl | shift), std::nullopt},
        {"Ctrl+B with Caps Lock", u"ab", {1, 0}, letter(U'b', ctrl | caps), std::nullopt},
        {"Ctrl+Alt+B", u"ab", {1, 0}, letter(U'b', ctrl | KeyPress::alt), std::nullopt},
        {"Ctrl+Super+I", u"ab", {1, 0}, letter(U'i', ctrl | KeyPress::super), std::nullopt},
        {"B alone", u"ab", {1, 0}, letter(U'b', 0), std::nullopt},
        {"Ctrl+U", u"ab", {1, 0}, letter(U'u', ctrl), std::nullopt},
        {"another key", u"- a", {3, 0}, key(Key::other), std::nullopt},
    };
    for (const Case& c : cases) {
        const AttributedText text = tolva::probe::styled(c.text);
        EXPECT_EQ(LiveInput::route(c.press, text, c.selection), c.expected) << c.name;
    }
}

TEST(LiveInput, CtrlBTwiceLeavesTheTextAsItWas) {
    const std::u16string start = u"ab";
    const auto first = LiveInput::route(letter(U'b', ctrl), AttributedText(start), {1, 0});
    ASSERT_TRUE(first);
    const std::u16string wrapped = applied(start, first->edit);
    EXPECT_EQ(wrapped, u"a****b");
    EXPECT_EQ(first->edit.selection, (TextRange{3, 0}));  // the caret between the markers

    // The second press starts from the selection the first one returned. With the caret at 3,
    // between two empty pairs of markers, it removes all four asterisks and puts the caret back at
    // 1.
    const auto second =
        LiveInput::route(letter(U'b', ctrl), AttributedText(wrapped), first->edit.selection);
    ASSERT_TRUE(second);
    EXPECT_EQ(applied(wrapped, second->edit), start);
    EXPECT_EQ(second->edit.selection, (TextRange{1, 0}));
}

TEST(LiveInput, InCodeBlockLooksAtTheSelectionStart) {
    // The block covers 0 to 9, closing fence and its newline included; "tail" covers 10 to 13 and
    // the length is 14.
    const AttributedText text = tolva::probe::styled(u"```\nx\n```\ntail");
    struct Case {
        TextRange selection;
        bool inCode;
    };
    const Case cases[] = {
        {{0, 0}, true},    // on the opening fence
        {{4, 3}, true},    // a selection starting in the block
        {{10, 0}, false},  // after the block
        {{14, 0}, false},  // the caret at the very end: the last character
        {{99, 0}, false},  // past the end: the last character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LiveInput::inCodeBlock(text, c.selection), c.inCode) << c.selection.location;
    }
    // An unclosed fence runs to the end of the text, so the last character, which stands in for
    // position 99, is still code. An empty text has no character to fall back on and is not code.
    EXPECT_TRUE(LiveInput::inCodeBlock(tolva::probe::styled(u"```\nx"), {99, 0}));
    EXPECT_FALSE(LiveInput::inCodeBlock(AttributedText(), {0, 0}));
}

TEST(LiveInput, TaskToggleFlipsTheMarkAndKeepsTheSelection) {
    // The box "[ ]" starts at 2, so its mark is the one character at 3. One character replaces
    // another, so later offsets don't move and the selection can be kept as given.
    EXPECT_EQ(LiveInput::toggleTask({TextRange{2, 3}, false}, {7, 2}),
              (LiveInput::Step{Edit{{3, 1}, u"x", {7, 2}}, LiveInput::toggleTaskName}));
    EXPECT_EQ(LiveInput::toggleTask({TextRange{2, 3}, true}, {0, 0}),
              (LiveInput::Step{Edit{{3, 1}, u" ", {0, 0}}, LiveInput::toggleTaskName}));
}

// A view that records what `apply` asks of it.
class RecordingTarget : public EditTarget {
  public:
    explicit RecordingTarget(std::u16string text, bool editable = true)
        : text_(std::move(text)), editable_(editable) {}

    // Measured on the current text, so after replace() it gives the new length.
    std::size_t length() const override { return text_.size(); }
    // The request is logged before the answer is given, so a refused one still shows in calls.
    bool shouldChange(TextRange range, std::u16string_view text) override {
        calls.push_back("ask " + std::to_string(range.location) + "," +
                        std::to_string(range.length) + " " + tolva::unicode::toUTF8(text));
        return editable_;
    }
    void replace(TextRange range, std::u16string_view text) override {
        text_.replace(range.location, range.length, text);
        calls.push_back("replace");
    }
    void didChange() override { calls.push_back("changed"); }
    void nameStep(std::string_view name) override { calls.push_back("name " + std::string(name)); }
    void select(TextRange selection) override {
        calls.push_back("select " + std::to_string(selection.location) + "," +
                        std::to_string(selection.length));
    }
    void scrollToSelection() override { calls.push_back("scroll"); }

    const std::u16string& text() const { return text_; }
    // All requests in the order they came, with their arguments where the tests compare them.
    std::vector<std::string> calls;

  private:
    std::u16string text_;
    bool editable_;
};

TEST(LiveInput, ApplyClampsAsksReplacesNamesSelectsAndScrolls) {
    RecordingTarget view(u"abc");
    EXPECT_TRUE(LiveInput::apply(view, Edit{{1, 1}, u"XY", {3, 0}}, "Bold"));
    EXPECT_EQ(view.text(), u"aXYc");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"ask 1,1 XY", "replace", "changed", "name Bold",
                                                    "select 3,0", "scroll"}));

    // A range reaching past the end is cut to the text; a selection past the new end is
    // clamped to it; no name, no naming.
    RecordingTarget past(u"abc");
    // Only one character is left from 2 on, so {2, 10} is asked for as {2, 1}. The text is then 2
    // long, which turns the selection {5, 4} into {2, 0}. The logged request ends in a blank
    // because the new text is empty.
    EXPECT_TRUE(LiveInput::apply(past, Edit{{2, 10}, u"", {5, 4}}, {}));
    EXPECT_EQ(past.text(), u"ab");
    EXPECT_EQ(past.calls,
              (std::vector<std::string>{"ask 2,1 ", "replace", "changed", "select 2,0", "scroll"}));

    RecordingTarget beyond(u"abc");
    // A start past the end moves back to 3 with nothing left to replace, so the edit becomes an
    // insertion at the end.
    EXPECT_TRUE(LiveInput::apply(beyond, Edit{{7, 2}, u"!", {9, 0}}, {}));
    EXPECT_EQ(beyond.text(), u"abc!");
    EXPECT_EQ(beyond.calls.front(), "ask 3,0 !");
}

TEST(LiveInput, ApplyRefusedChangesNothing) {
    RecordingTarget view(u"abc", false);
    EXPECT_FALSE(LiveInput::apply(view, Edit{{0, 1}, u"x", {1, 0}}, "Toggle Task"));
    EXPECT_EQ(view.text(), u"abc");
    // After a refusal the request is the only call: no replacement, no change notice, no name, no
    // selection and no scrolling.
    EXPECT_EQ(view.calls, std::vector<std::string>{"ask 0,1 x"});
}

}  // namespace
