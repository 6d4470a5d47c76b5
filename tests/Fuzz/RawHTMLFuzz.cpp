// Feeds arbitrary bytes to the sanitizer and stops on any output that holds an element,
// attribute, link or image source outside the whitelist, that is not well-formed UTF-8, or
// (for short inputs) that differs from the rules run with their defining patterns.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Platform/Unicode.hpp"
#include "Shared/RawHTML.hpp"
#include "tests/Shared/RawHTMLChecks.hpp"

namespace {

const tolva::ImageMap& images() {
    static const tolva::ImageMap map = {
        {"a.png", "data:image/png;base64,QUFB"},
        {"a&b.png", "data:image/png;base64,QkJC"},
    };
    return map;
}

[[noreturn]] void fail(const char* what, std::string_view input, std::string_view detail) {
    std::fprintf(stderr, "%s\ninput: %.*s\ndetail: %.*s\n", what, static_cast<int>(input.size()),
                 input.data(), static_cast<int>(detail.size()), detail.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string out = tolva::RawHTML::sanitize(input, images());

    if (const std::string violation = tolva::testing::whitelistViolation(out, images());
        !violation.empty()) {
        fail("output outside the whitelist", input, violation + " in " + out);
    }
    if (!tolva::unicode::isValidUTF8(out)) fail("output is not UTF-8", input, out);

    const auto sources = tolva::RawHTML::imageSources(input);
    if (size <= 512) {
        if (out != tolva::testing::referenceSanitize(input, images()))
            fail("differs from the patterns", input, out);
        if (sources != tolva::testing::referenceImageSources(input))
            fail("sources differ from the patterns", input, "");
    }
    return 0;
}
