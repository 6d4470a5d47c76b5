// Extracts the formulas of arbitrary text and restores them, into the extracted text and into
// the input read as HTML.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Shared/MathExtractor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tolva::MathExtractor::Extraction e = tolva::MathExtractor::extract(text);
    if (e.formulas.size() > tolva::MathExtractor::kMaxFormulas) std::abort();
    if (e.formulas.empty() && e.text != text) std::abort();
    const std::string restored = tolva::MathExtractor::restore(e.text, e.formulas);
    // Every placeholder that extract wrote is replaced.
    for (std::size_t i = 0; i < e.formulas.size(); ++i) {
        const std::string mark = tolva::MathExtractor::placeholder(e.formulas[i].display, i);
        if (text.find(mark) == std::string_view::npos && restored.find(mark) != std::string::npos) {
            std::abort();
        }
    }
    tolva::MathExtractor::restore(text, e.formulas);
    return 0;
}
