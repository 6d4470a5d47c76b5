/*
 * Turns a decoration into its stored text and back. The fixed words are matched whole; only a
 * quote carries data, which parse splits at the colons and reads by place. A change to a text in
 * stored() needs the same change in parse().
 */
#include "App/Editing/Decoration.hpp"

#include <charconv>
#include <vector>

namespace tolva {

namespace {

// A decimal integer with an optional sign and nothing else around it; none otherwise, and
// none when it does not fit.
std::optional<int> decimal(std::string_view text) {
    // std::from_chars takes a minus but no plus, so the plus is removed here; the digit check then
    // keeps "+-3" from passing as -3.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Reading must stop exactly at the end: "2x" yields 2 but leaves the x, so it gives none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> parts(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        if (!part.empty()) out.push_back(part);
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    return out;
}

}  // namespace

std::string Decoration::stored() const {
    switch (kind) {
        case Kind::code:
            return "code";
        case Kind::quote:
            return "quote:" + std::to_string(depth) + ":" + colour;
        case Kind::rule:
            return "hr";
        case Kind::bullet:
            return "bullet";
        case Kind::box:
            return "box";
        case Kind::tickedBox:
            return "boxOn";
    }
    return {};
}

std::optional<Decoration> Decoration::parse(std::string_view stored) {
    if (stored == "code") return code();
    if (stored == "hr") return rule();
    if (stored == "bullet") return bullet();
    if (stored == "box") return box(false);
    if (stored == "boxOn") return box(true);
    if (!stored.starts_with("quote:")) return std::nullopt;
    const std::vector<std::string_view> fields = parts(stored);
    // "quote:2:" has only two non-empty parts and is rejected, while "quote:x:#d6d5d1" has three
    // and gets depth 1. Parts after the third are ignored.
    if (fields.size() < 3) return std::nullopt;
    return quote(decimal(fields[1]).value_or(1), fields[2]);
}

}  // namespace tolva
