#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolva {

// What a web view that shows a rendered page does with a navigation: it never leaves the page.
// Only a load the application itself started is allowed; a clicked link whose scheme may leave
// the application (http, https, mailto) is handed to the desktop instead, and everything else
// (other schemes, anchors within the page, form submissions, reloads, history, page-started
// loads) is cancelled.
struct NavigationPolicy {
    enum class Kind { linkClicked, formSubmitted, backForward, reload, formResubmitted, other };

    struct Decision {
        bool allow = false;
        std::optional<std::string> open;  // the link to hand to the desktop's handler

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    // `ownLoadPending`: the application has started a load that has not yet been decided.
    static Decision decide(Kind kind, std::string_view uri, bool ownLoadPending);
};

}  // namespace tolva
