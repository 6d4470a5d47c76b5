/*
 * Works on stored names: each toggle returns to write only from its own mode, and enters that mode
 * from any other name.
 */
#include "App/Shell/ViewMode.hpp"

namespace tolva {

ViewMode ViewMode::shown(std::string_view stored) {
    return fromRawValue(stored).value_or(ViewMode::write);
}

std::string ViewMode::toggledMarkdown(std::string_view stored) {
    return std::string(stored == "code" ? "write" : "code");
}

std::string ViewMode::toggledSplit(std::string_view stored) {
    return std::string(stored == "split" ? "write" : "split");
}

}  // namespace tolva
