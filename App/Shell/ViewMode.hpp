#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "App/Editing/StoredChoice.hpp"

namespace tolva {

enum class ViewModeCase { write, code, split };

// What a document window shows: the live editor (write), the source editor (code), or the
// source editor beside the preview (split). Stored per window by case name; case order is the
// order of the window's mode control.
struct ViewMode : StoredChoice<ViewMode, ViewModeCase, 3> {
    using StoredChoice::StoredChoice;
    using enum ViewModeCase;
    static constexpr std::array<std::string_view, 3> names{"write", "code", "split"};

    // The mode a stored name shows: its case, or write for a name that is none of the three
    // (the mode control then shows no segment chosen).
    static ViewMode shown(std::string_view stored);

    // "Toggle Markdown": "code" becomes "write", anything else "code".
    static std::string toggledMarkdown(std::string_view stored);
    // "Toggle Split View": "split" becomes "write", anything else "split".
    static std::string toggledSplit(std::string_view stored);
};

}  // namespace tolva

template <>
struct std::hash<tolva::ViewMode> : tolva::StoredChoiceHash {};
