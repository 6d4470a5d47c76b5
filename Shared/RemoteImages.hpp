#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tolva {

struct ImageFetchPolicy;

// Downloads image bodies over http and https, all addresses of one call at once (one transfer
// each over one curl multi handle), and returns when every transfer has ended or a stop is
// requested. Each transfer sends "Accept: image/*" and "User-Agent: Tolva-md", keeps no cookies
// and no cache, ignores proxy settings, follows redirects itself so that RedirectGuard judges
// every hop, refuses sockets to non-public peers (PeerAddress), accepts status 200 only and
// ends at once when a declared or received body passes maxBodyBytes.
struct RemoteImages {
    static constexpr std::size_t maxBodyBytes = 8'000'000;
    static constexpr int maxRedirects = 16;

    // Entry i holds the body fetched for addresses[i], or none.
    static std::vector<std::optional<std::string>> fetch(const std::vector<std::string>& addresses,
                                                         std::stop_token stop = {});

  private:
    friend struct ImageLoader;
    friend struct ImageLoaderTestHook;
    static std::vector<std::optional<std::string>> fetch(const std::vector<std::string>& addresses,
                                                         std::stop_token stop,
                                                         const ImageFetchPolicy& policy);
};

}  // namespace tolva
