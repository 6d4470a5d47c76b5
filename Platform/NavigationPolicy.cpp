#include "Platform/NavigationPolicy.hpp"

#include <glib.h>

namespace tolva {

namespace {

bool leavesForTheDesktop(std::string_view uri) {
    const std::string text(uri);
    if (text.size() != uri.size() || text.find('\0') != std::string::npos) return false;
    const char* scheme = g_uri_peek_scheme(text.c_str());  // lower-cased and interned
    if (!scheme) return false;
    const std::string_view name(scheme);
    return name == "http" || name == "https" || name == "mailto";
}

}  // namespace

NavigationPolicy::Decision NavigationPolicy::decide(Kind kind, std::string_view uri,
                                                    bool ownLoadPending) {
    if (kind == Kind::other) return Decision{ownLoadPending, std::nullopt};
    if (kind == Kind::linkClicked && leavesForTheDesktop(uri))
        return Decision{false, std::string(uri)};
    return Decision{};
}

}  // namespace tolva
