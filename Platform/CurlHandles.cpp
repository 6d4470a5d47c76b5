/*
 * Makes each curl handle after a one-time process-wide set-up, and grows string lists without
 * losing them on failure.
 */
#include "Platform/CurlHandles.hpp"

#include <mutex>

namespace tolva::curl {
namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Easy makeEasy() {
    initialiseOnce();
    return Easy(curl_easy_init());
}

Multi makeMulti() {
    initialiseOnce();
    return Multi(curl_multi_init());
}

URL makeURL() {
    initialiseOnce();
    return URL(curl_url());
}

bool append(List& list, const char* text) {
    curl_slist* grown = curl_slist_append(list.get(), text);
    if (!grown) return false;
    // The grown list normally keeps the old head, so reset() without release() would free the
    // nodes it still uses.
    list.release();
    list.reset(grown);
    return true;
}

}  // namespace tolva::curl
