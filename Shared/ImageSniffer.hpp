#pragma once

#include <optional>
#include <string_view>

namespace tolva {

// Tells an image's MIME type from its bytes alone: PNG, JPEG, GIF, WebP, BMP by their signatures,
// SVG by "<svg" (any letter case) within the first 1024 bytes. Other data has no type.
struct ImageSniffer {
    static std::optional<std::string_view> mimeType(std::string_view bytes);
};

}  // namespace tolva
