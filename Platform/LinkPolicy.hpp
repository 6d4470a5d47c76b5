#pragma once

#include <string_view>

namespace tolva {

// Which link schemes the system lets out of a page or an editor: http, https and mailto, in
// any letter case. Both the check on destinations written into a page and the opening of a
// link with the desktop's handler ask here.
struct LinkPolicy {
    // Whether `scheme` (the text before the first colon, without it) is one of them.
    static bool allowsScheme(std::string_view scheme);
    static bool allowsScheme(std::u16string_view scheme);
};

}  // namespace tolva
