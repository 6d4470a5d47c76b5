// Renders whole pages from arbitrary bytes. No image may come from the network: every slash
// or backslash that follows a slash, a backslash or a colon is replaced before rendering, so
// no source can name a host, and the proxy variables point at a closed local port as a second
// guard. Sources thus resolve to missing local files, or to data: URIs that load or fail on
// their own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Shared/HTMLPage.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::setenv(name, "http://127.0.0.1:9", 1);
    }
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const bool slash = text[i + 1] == '/' || text[i + 1] == '\\';
        if (slash && (text[i] == '/' || text[i] == '\\' || text[i] == ':')) text[i + 1] = '_';
    }
    const std::string page = tolva::HTMLPage::render(text, "/nonexistent/tolva-md-fuzz", "main{}");
    if (!page.ends_with("</main></body></html>")) std::abort();
    return 0;
}
