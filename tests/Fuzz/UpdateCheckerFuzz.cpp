// Feeds arbitrary bytes to the release check's readers of untrusted text: the release
// description from the network, the links in it and version texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "App/Shell/UpdateChecker.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)tolva::UpdateChecker::evaluate(text, "1.0.0");
    (void)tolva::UpdateChecker::safeGitHubURL(text);
    const std::size_t half = size / 2;
    (void)tolva::UpdateChecker::compare(text.substr(0, half), text.substr(half));
    return 0;
}
