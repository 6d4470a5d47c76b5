// Feeds arbitrary bytes to the TeX converter and checks that the result is well nested: every
// "<" opens a tag that is closed in order, every "&" starts one of the five entities, and the
// whole is one math element.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Shared/LaTeX.hpp"

namespace {

bool wellNested(std::string_view xml) {
    std::vector<std::string_view> open;
    std::size_t i = 0;
    while (i < xml.size()) {
        const char c = xml[i];
        if (c == '&') {
            bool known = false;
            for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
                if (xml.substr(i, entity.size()) == entity) known = true;
            }
            if (!known) return false;
            ++i;
        } else if (c == '>') {
            return false;
        } else if (c == '<') {
            const std::size_t end = xml.find('>', i);
            if (end == std::string_view::npos) return false;
            std::string_view tag = xml.substr(i + 1, end - i - 1);
            const bool closing = !tag.empty() && tag[0] == '/';
            if (closing) tag.remove_prefix(1);
            const std::string_view name = tag.substr(0, tag.find(' '));
            if (name.empty() || name.find_first_of("<&\"") != std::string_view::npos) return false;
            if (closing) {
                if (open.empty() || open.back() != name) return false;
                open.pop_back();
                if (open.empty() && end + 1 != xml.size()) return false;
            } else {
                open.push_back(name);
            }
            i = end + 1;
        } else {
            ++i;
        }
    }
    return open.empty() && xml.rfind("<math xmlns=\"http://www.w3.org/1998/Math/MathML\"", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view tex(reinterpret_cast<const char*>(data), size);
    const std::string math = tolva::LaTeX::mathML(tex, size % 2 == 0);
    if (!wellNested(math)) std::abort();
    return 0;
}
