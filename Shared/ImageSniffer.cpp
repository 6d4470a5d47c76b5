#include "Shared/ImageSniffer.hpp"

#include <algorithm>

namespace tolva {
namespace {

bool startsWith(std::string_view bytes, std::size_t at, std::string_view signature) {
    return bytes.size() >= at + signature.size() && bytes.substr(at, signature.size()) == signature;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The SVG test reads the head as UTF-8 with invalid sequences replaced and lower-cased. Neither
// step can make or break an ASCII "<svg": replacement never swallows an ASCII byte, and no
// non-ASCII character lower-cases to "<", "s", "v" or "g". So an ASCII case-insensitive search
// of the raw bytes gives the same answer.
bool headMentionsSVG(std::string_view bytes) {
    constexpr std::string_view needle = "<svg";
    const std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 1024));
    const auto found = std::search(head.begin(), head.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return asciiLower(a) == b; });
    return found != head.end();
}

}  // namespace

std::optional<std::string_view> ImageSniffer::mimeType(std::string_view bytes) {
    // The first rule that matches wins; a partial PNG or RIFF signature falls through to SVG.
    if (bytes.size() >= 8 && startsWith(bytes, 0, "\x89PNG")) return "image/png";
    if (startsWith(bytes, 0, "\xFF\xD8\xFF")) return "image/jpeg";
    if (startsWith(bytes, 0, "GIF8")) return "image/gif";
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) return "image/webp";
    if (startsWith(bytes, 0, "BM")) return "image/bmp";
    if (headMentionsSVG(bytes)) return "image/svg+xml";
    return std::nullopt;
}

}  // namespace tolva
