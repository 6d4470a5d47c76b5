/*
 * Walks a text once, line by line, and collects offsets where it may be cut, while a small state
 * remembers the fenced code or HTML block still open. For each line the walk first decides on a
 * cut from what earlier lines left, and only then feeds the line to that state. Counting line ends
 * is a separate pass that shares nothing with the walk.
 */
#include "Shared/ParseSplit.hpp"

#include <algorithm>
#include <array>

namespace tolva {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The prefix must already be in lower case, since only the text is lowered.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

bool containsIgnoringCase(std::string_view text, std::string_view needle) {
    // Adding to the offset, not subtracting from the size, avoids unsigned wrap when the text is
    // shorter than the needle.
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
        if (startsWithIgnoringCase(text.substr(at), needle)) return true;
    }
    return false;
}

// What a line at the margin (up to three spaces in) leaves open across empty lines.
class OpenBlock {
  public:
    bool isOpen() const { return fence_ != 0 || !htmlEnd_.empty(); }

    void read(std::string_view line) {
        std::size_t indent = 0;
        while (indent < line.size() && indent < 4 && line[indent] == ' ') ++indent;
        const std::string_view body = line.substr(std::min(indent, line.size()));
        // Lines inside an open fence are not tested for HTML, so a "<!--" in code opens nothing.
        if (fence_ != 0) {
            if (indent < 4 && closesFence(body)) fence_ = 0;
            return;
        }
        if (!htmlEnd_.empty()) {
            if (containsIgnoringCase(line, htmlEnd_)) htmlEnd_ = {};
            return;
        }
        if (indent >= 4) return;
        if (opensFence(body)) return;
        opensHTML(body);
    }

  private:
    bool opensFence(std::string_view body) {
        if (body.empty() || (body[0] != '`' && body[0] != '~')) return false;
        const std::size_t run = std::min(body.find_first_not_of(body[0]), body.size());
        if (run < 3) return false;
        fence_ = body[0];
        fenceLength_ = run;
        return true;
    }

    // A run shorter than the opening one fails: three backticks do not close four. A CR may trail
    // because the caller strips only the LF.
    bool closesFence(std::string_view body) const {
        const std::size_t run = std::min(body.find_first_not_of(fence_), body.size());
        if (run < fenceLength_) return false;
        return body.find_first_not_of(" \t\r", run) == std::string_view::npos;
    }

    void opensHTML(std::string_view body) {
        struct Kind {
            std::string_view start;
            std::string_view end;
        };
        static constexpr std::array<Kind, 7> kinds = {{
            {"<!--", "-->"},
            {"<pre", "</pre>"},
            {"<script", "</script>"},
            {"<style", "</style>"},
            {"<textarea", "</textarea>"},
            {"<?", "?>"},
            {"<![cdata[", "]]>"},
        }};
        for (const Kind& kind : kinds) {
            if (!startsWithIgnoringCase(body, kind.start)) continue;
            if (!containsIgnoringCase(body.substr(kind.start.size()), kind.end))
                htmlEnd_ = kind.end;
            return;
        }
    }

    char fence_ = 0;
    std::size_t fenceLength_ = 0;
    // Views a literal of the static table, so it outlives the line that set it.
    std::string_view htmlEnd_;
};

}  // namespace

std::vector<std::size_t> ParseSplit::cuts(std::string_view text, std::size_t pieces) {
    std::vector<std::size_t> cuts;
    if (pieces < 2) return cuts;
    const std::size_t share = text.size() / pieces;
    OpenBlock open;
    bool previousEmpty = false;
    for (std::size_t start = 0; start < text.size() && cuts.size() + 1 < pieces;) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view line = text.substr(start, end - start);
        // The goal grows with the number of cuts: 100 bytes in 4 pieces give goals 25, 50 and 75,
        // so after a first cut at 60 the next fitting line is taken at once.
        if (previousEmpty && !open.isOpen() && isLetter(line[0]) &&
            start >= share * (cuts.size() + 1)) {
            cuts.push_back(start);
        }
        // Only an empty line ended by LF comes before a cut; a lone CR inside a line makes
        // the parser count one more line, which the piece's own count follows.
        previousEmpty = line == "\n" || line == "\r\n";
        // Must follow the test above: "x -->" closes a comment, and reading it first would allow a
        // cut inside that comment.
        open.read(line.substr(0, line.size() - (lf == std::string_view::npos ? 0 : 1)));
        start = end;
    }
    return cuts;
}

// A CR before LF is left to the LF, so "a\r\nb\rc\n" gives 3.
int ParseSplit::lineCount(std::string_view text) {
    int lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
        } else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            ++lines;
        }
    }
    return lines;
}

}  // namespace tolva
