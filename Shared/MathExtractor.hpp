#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Shared/CodeRegions.hpp"

namespace tolva {

// Takes TeX formulas between dollar signs out of a Markdown text before it is parsed, and puts
// them back as MathML into the rendered HTML. A formula is held in the text by a placeholder of
// private-use characters: U+E000, "B" (display) or "I" (inline), its index in decimal, U+E001.
struct MathExtractor {
    struct Formula {
        bool display;
        std::string src;  // the TeX source exactly as it stood between the delimiters
    };
    struct Extraction {
        std::string text;
        std::vector<Formula> formulas;
    };

    // At most this many formulas are taken from one text; later dollar signs stay text.
    static constexpr std::size_t kMaxFormulas = 500;

    // The Markdown text (UTF-8) with every formula replaced by its placeholder; a display
    // formula's placeholder stands between blank lines, in a paragraph of its own.
    static Extraction extract(std::string_view markdown);
    // The same, with no formula taken from the text's code (well-formed UTF-8 only: the
    // regions are byte ranges of `markdown` itself): a dollar sign there is text, and a
    // formula that would reach into code is none.
    static Extraction extract(std::string_view markdown,
                              const std::vector<CodeRegions::Region>& code);

    // The body HTML with each formula's placeholder replaced: in text by the formula's `math`
    // element (display formulas in a div of class "math", inline ones in a span of class
    // "math-inline"); inside a tag, where markup cannot stand, by the escaped source with its
    // dollar signs. Only the first occurrence of a placeholder in text and the first inside a
    // tag are replaced; later copies can only have been typed into the document and stay.
    static std::string restore(std::string_view html, const std::vector<Formula>& formulas);

    // The placeholder of formula `index`.
    static std::string placeholder(bool display, std::size_t index);

    // A placeholder as read back from a text: its kind, its index and its length in bytes.
    struct Placeholder {
        bool display;
        std::size_t index;
        std::size_t length;
    };
    // The placeholder written exactly as `placeholder` writes it that starts at byte `at` of
    // `text`; none for any other text there.
    static std::optional<Placeholder> readPlaceholder(std::string_view text, std::size_t at);
    // The first character of every placeholder, U+E000 in UTF-8.
    static constexpr std::string_view placeholderStart = "\xEE\x80\x80";
};

}  // namespace tolva
