#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Shared/ImageMap.hpp"
#include "Shared/MarkdownTree.hpp"

namespace tolva {

// Renders the document tree as the page body, and holds the escaping, alert and link rules
// that the whole system shares.
struct HTMLRenderer {
    // The HTML of a node and everything below it, one fixed rule per node kind; the document
    // node gives the page body. Images are taken from `images` (source text as written to data
    // URI) or shown as placeholders; raw HTML goes through the sanitizer, code through the
    // highlighter. Never fails; deep trees are walked without recursion.
    static std::string render(MarkdownNode node, const ImageMap& images);

    // The one HTML escape: & < > " ' become &amp; &lt; &gt; &quot; &#39;; nothing else changes.
    static std::string escape(std::string_view text);
    static void appendEscaped(std::string& out, std::string_view text);
    static std::u16string escape(std::u16string_view text);

    // The alert kind ("note", "tip", "important", "warning", "caution") that a block quote's
    // first text names, as "[!KIND]" in any letter case with blanks around; else none.
    static std::optional<std::string_view> alertKind(std::u16string_view text);
    static std::optional<std::string_view> alertKind(std::string_view utf8);

    // A link destination that may be written or opened: relative, or with the scheme http,
    // https or mailto. Returns it trimmed of white space at both ends, or none.
    static std::optional<std::u16string> safeURL(std::optional<std::u16string_view> destination);
    static std::optional<std::string> safeURL(std::optional<std::string_view> destination);
};

}  // namespace tolva
