/*
 * Turns a formula into tokens, then joins the markup of its scripted atoms inside one `math`
 * element.
 */
#include "Shared/LaTeX.hpp"

#include <vector>

#include "Platform/Unicode.hpp"
#include "Shared/LaTeXParser.hpp"

namespace tolva {

namespace {

// The converter reads at most this many user-perceived characters of a formula.
constexpr std::size_t kMaxCharacters = 4000;

}  // namespace

std::string LaTeX::mathML(std::string_view tex, bool display) {
    const std::u16string text = unicode::fromUTF8(tex);
    unicode::Characters chars(text);
    std::size_t cut = 0;
    // Steps by whole characters, so the cut never splits one: "e" with a combining accent is one
    // step but two UTF-16 units.
    for (std::size_t n = 0; n < kMaxCharacters && cut < text.size(); ++n) cut = chars.next(cut);
    const std::vector<std::string> tokens =
        LaTeXParser::tokenize(std::u16string_view(text).substr(0, cut));

    LaTeXParser parser(tokens);
    std::string out = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"";
    out += display ? "block" : "inline";
    out += "\"><mrow>";
    while (true) {
        parser.skipSpaces();
        if (parser.atEnd()) break;
        // Takes at least one token per call, so the loop ends even on a stray "}", written as an
        // operator, or "&", which gives nothing.
        out += parser.scripted();
    }
    out += "</mrow></math>";
    return out;
}

}  // namespace tolva
