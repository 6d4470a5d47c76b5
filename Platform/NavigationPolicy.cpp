/*
 * Decides from its arguments alone: the uri counts only for a clicked link and ownLoadPending only
 * for Kind::other, so a pending load never lets a reload through.
 */
#include "Platform/NavigationPolicy.hpp"

#include "Platform/ExternalLink.hpp"

namespace tolva {

NavigationPolicy::Decision NavigationPolicy::decide(Kind kind, std::string_view uri,
                                                    bool ownLoadPending) {
    if (kind == Kind::other) return Decision{ownLoadPending, std::nullopt};
    if (kind == Kind::linkClicked && ExternalLink::isOpenable(uri))
        return Decision{false, std::string(uri)};
    return Decision{};
}

}  // namespace tolva
