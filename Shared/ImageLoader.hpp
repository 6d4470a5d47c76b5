#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Shared/ImageMap.hpp"

namespace tolva {

struct ImageFetchPolicy;

// Resolves the image sources of one page into data: URIs, so that the page needs no network
// and no file access. A source is an inline data URI, a local file (an absolute path, a file:
// URL or a path relative to the document's folder) or an http/https address on a public host.
struct ImageLoader {
    static constexpr std::size_t maxSources = 24;
    static constexpr std::size_t maxSourceCharacters = 4095;
    static constexpr std::size_t maxInlinePayloadBytes = 10'666'674;
    static constexpr std::size_t maxFileBytes = 8'000'000;
    static constexpr std::size_t maxPageBytes = 32'000'000;

    // Loads the first 24 distinct sources in ascending order of their text (canonically
    // equivalent texts are one source), remote ones concurrently and local files alongside,
    // and returns when all are done or `stop` is requested. Then keeps the data URIs in that
    // same order while their lengths add up to at most 32,000,000 bytes; the one that would
    // pass it and every later one are left out. A source that cannot be loaded is absent.
    // Thread-safe; never throws for bad input.
    static ImageMap load(const std::vector<std::string>& sources,
                         const std::filesystem::path& baseDir, std::stop_token stop = {});

    // Whether a host name, as the URL parser gives it (an IPv6 literal without brackets), may
    // be contacted. Judges the text alone; connections are checked again by their address.
    static bool isPublicHost(std::optional<std::string_view> host);

    // File extensions accepted for local files, compared lower-cased.
    static const std::set<std::string, std::less<>>& localExtensions();

  private:
    friend struct ImageLoaderTestHook;
    static ImageMap load(const std::vector<std::string>& sources,
                         const std::filesystem::path& baseDir, std::stop_token stop,
                         const ImageFetchPolicy& policy);
};

}  // namespace tolva
