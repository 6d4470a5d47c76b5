#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Shared/ImageMap.hpp"

namespace tolva {

// Rewrites raw HTML from a Markdown text into safe HTML by a whitelist: comments go, 43 tag
// names are written again in a normalised form with a few vetted attributes, "source" and
// "track" go, and every other tag and all text between tags is shown as escaped text.
struct RawHTML {
    // Safe HTML for the raw HTML text (UTF-8). Images show only from the image map; links keep
    // their destination only when it is safe. Never fails.
    static std::string sanitize(std::string_view html, const ImageMap& images);

    // The non-empty src values of the img start tags, in order, duplicates kept; comments are
    // not removed first. These are exactly the texts that sanitize looks up in the image map.
    static std::vector<std::string> imageSources(std::string_view html);
};

}  // namespace tolva
