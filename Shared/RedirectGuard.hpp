#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/CurlHandles.hpp"

namespace tolva {

// Decides whether a remote image address may be requested: on the first request and on every
// redirect, the scheme must be http or https and the host must be public. The host judged is
// the one curl will actually connect to, after its own parsing (percent-decoding, numeric IPv4
// forms such as "0177.0.0.1" or "2130706433" rewritten as dotted quads, IPv6 normalised).
struct RedirectGuard {
    // The address parsed by curl, or null when curl does not accept it.
    static curl::URL parse(std::string_view address);
    // A redirect target, absolute or relative to `base`, as curl resolves it; null when curl
    // does not accept it.
    static curl::URL resolve(CURLU* base, std::string_view target);
    // The host curl will use: lower-cased, trailing dots removed, IPv6 without brackets.
    static std::optional<std::string> host(CURLU* url);
    static bool allows(CURLU* url);
};

}  // namespace tolva
