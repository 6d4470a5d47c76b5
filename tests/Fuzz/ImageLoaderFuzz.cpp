// Feeds arbitrary bytes to the parts of image loading that read untrusted text without touching
// the network or the disk: host rules, Base64, sniffing and inline data URIs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Shared/Base64.hpp"
#include "Shared/ImageLoader.hpp"
#include "Shared/ImageSniffer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    tolva::ImageLoader::isPublicHost(input);
    tolva::ImageSniffer::mimeType(input);

    if (tolva::Base64::decode(tolva::Base64::encode(input)) != input) std::abort();
    tolva::Base64::decode(input);

    const tolva::ImageMap images = tolva::ImageLoader::load(
        {"data:" + input, "data:image/png;base64," + tolva::Base64::encode(input)}, "/nonexistent");
    for (const auto& [source, uri] : images)
        if (!uri.starts_with("data:image/")) std::abort();
    return 0;
}
