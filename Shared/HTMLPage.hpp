#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tolva {

// Turns one Markdown text into one complete, self-contained HTML5 page: a fixed head with a
// Content-Security-Policy that admits no script and no network load, the two embedded font
// faces, the built-in style sheet followed by the caller's CSS, the front matter shown
// verbatim, and the body with every loadable image inside as a data URI.
struct HTMLPage {
    // The page for `markdown` (UTF-8). Relative image paths resolve against `baseDir`;
    // `extraCSS` is appended verbatim after the built-in style sheet. Never fails and keeps no
    // state between calls, so any number of renders may run at once. `stop` is handed to the
    // image loading.
    static std::string render(std::string_view markdown, const std::filesystem::path& baseDir,
                              std::string_view extraCSS, std::stop_token stop = {});

    // A text split into its front matter and the Markdown body. The front matter is present
    // only when the text opens with a line "---" and a later line reads "---" once blanks are
    // trimmed from both ends; it is the lines between, joined by LF. The body is then the lines
    // after the closing line, joined by LF; otherwise it is the whole text unchanged.
    struct FrontMatter {
        std::optional<std::string> frontMatter;
        std::string body;
    };
    static FrontMatter splitFrontMatter(std::string_view text);

    // The fixed texts of the page template.
    static std::string_view head();
    static std::string_view styleSheet();

    // The @font-face rules for the font files in `folder` ("Geist-Variable.ttf" as "Geist",
    // "GeistMono-Variable.ttf" as "Geist Mono"); a missing or unreadable file is left out.
    // Pages use the rules of the resource folder's "fonts", read once per process.
    static std::string fontFaces(const std::filesystem::path& folder);
};

}  // namespace tolva
