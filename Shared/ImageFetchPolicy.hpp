#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tolva {

// The connection rules of remote image loads. Ordinary callers never choose them: ImageLoader
// and RemoteImages use the defaults, and only their test hook (ImageLoaderTestHook, a friend
// that tests define) can hand in another policy, to reach a server on this machine.
struct ImageFetchPolicy {
    // Longest wait for a connection or for the next bytes of an answer.
    std::chrono::milliseconds requestTimeout{6000};
    // Longest time for one image, all redirects included.
    std::chrono::milliseconds resourceTimeout{10000};
    // Pinned name answers in curl's "HOST:PORT:ADDRESS" form.
    std::vector<std::string> resolve;
    // Host names (lower case) whose connections may go to a loopback address.
    std::vector<std::string> loopbackHosts;
};

}  // namespace tolva
