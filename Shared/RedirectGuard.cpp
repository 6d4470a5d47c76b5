/*
 * Parses addresses with curl's URL API and judges the parsed handle, so the host checked is the
 * one curl reads. A first address enters through parse and a redirect target through resolve. Both
 * give null on failure, which allows answers with false, so callers can pass the result straight
 * on.
 */
#include "Shared/RedirectGuard.hpp"

#include "Shared/ImageLoader.hpp"

namespace tolva {
namespace {

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
    curl::String owned(raw);
    return std::string(owned.get());
}

std::string asciiLowercased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

curl::URL RedirectGuard::parse(std::string_view address) {
    curl::URL url = curl::makeURL();
    if (!url) return nullptr;
    const std::string text(address);
    // c_str() ends at the first NUL, so curl would otherwise parse a shorter address than the one
    // given.
    if (text.find('\0') != std::string::npos) return nullptr;
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

curl::URL RedirectGuard::resolve(CURLU* base, std::string_view target) {
    if (!base) return nullptr;
    curl::URL url(curl_url_dup(base));
    if (!url) return nullptr;
    const std::string text(target);
    if (text.find('\0') != std::string::npos) return nullptr;
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

std::optional<std::string> RedirectGuard::host(CURLU* url) {
    std::optional<std::string> host = part(url, CURLUPART_HOST);
    if (!host) return std::nullopt;
    if (host->size() >= 2 && host->front() == '[' && host->back() == ']')
        *host = host->substr(1, host->size() - 2);
    // "Example.COM." becomes "example.com", so one host has one spelling in later comparisons.
    std::string normal = asciiLowercased(std::move(*host));
    while (!normal.empty() && normal.back() == '.') normal.pop_back();
    return normal;
}

bool RedirectGuard::allows(CURLU* url) {
    if (!url) return false;
    const std::optional<std::string> scheme = part(url, CURLUPART_SCHEME);
    if (!scheme) return false;
    const std::string lower = asciiLowercased(*scheme);
    if (lower != "http" && lower != "https") return false;
    const std::optional<std::string> name = host(url);
    return name && ImageLoader::isPublicHost(*name);
}

}  // namespace tolva
