#pragma once

#include <string>
#include <string_view>

namespace tolva {

// Converts the TeX source of one formula into one Presentation MathML `math` element. Covers the
// everyday subset of TeX math; a command it does not know becomes an upright identifier of its
// name, so nothing is ever rejected and every result is well-formed XML.
struct LaTeX {
    // The `math` element of a formula (UTF-8 in and out); display gives display="block". Reads
    // at most the first 4000 user-perceived characters of the source.
    static std::string mathML(std::string_view tex, bool display);
};

}  // namespace tolva
