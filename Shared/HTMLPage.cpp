#include "Shared/HTMLPage.hpp"

#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Resources.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/Base64.hpp"
#include "Shared/HTMLEscaping.hpp"
#include "Shared/HTMLRenderer.hpp"
#include "Shared/ImageLoader.hpp"
#include "Shared/MarkdownLimits.hpp"
#include "Shared/MarkdownTree.hpp"
#include "Shared/MarkdownWalk.hpp"
#include "Shared/MathExtractor.hpp"
#include "Shared/RawHTML.hpp"

namespace tolva {

namespace {

// Block containers nest at most this deep before parsing.
constexpr int nestingLimit = 32;

// Gathers the image sources of a document in document order, duplicates kept: the source of
// every image node (its alternative text is not searched) and the img sources of raw HTML.
class ImageCollector {
  public:
    std::vector<std::string> sources;

    void collect(MarkdownNode root) {
        for (MarkdownWalk walk(root); walk.next();) {
            if (!walk.entering()) continue;
            const MarkdownNode node = walk.node();
            switch (node.kind()) {
                case MarkdownKind::image:
                    if (const std::string_view source = node.destination(); !source.empty()) {
                        sources.emplace_back(source);
                    }
                    walk.skipChildren();
                    break;
                case MarkdownKind::htmlBlock:
                case MarkdownKind::inlineHTML:
                    for (std::string& source : RawHTML::imageSources(node.literal())) {
                        sources.push_back(std::move(source));
                    }
                    break;
                default:
                    break;
            }
        }
    }
};

// An image source as the document wrote it. The math extraction runs before parsing, so a
// dollar-sign formula inside a source reaches the tree as its placeholder; each placeholder of
// a known formula is put back as the formula's source between its dollar signs.
std::string writtenSource(std::string_view source,
                          const std::vector<MathExtractor::Formula>& formulas) {
    static constexpr std::string_view open = "\xEE\x80\x80";   // U+E000
    static constexpr std::string_view close = "\xEE\x80\x81";  // U+E001
    std::string written;
    std::size_t copied = 0;
    for (std::size_t at = source.find(open); at != std::string_view::npos;
         at = source.find(open, at + 1)) {
        // U+E000, "B" or "I", the index in decimal, U+E001: the close is looked for only
        // within the longest placeholder, so that no text makes this scan quadratic.
        const std::size_t digits = at + open.size() + 1;
        const std::size_t end = source.substr(0, digits + 20 + close.size()).find(close, digits);
        if (end == std::string_view::npos) continue;
        std::size_t index = formulas.size();
        std::from_chars(source.data() + digits, source.data() + end, index);
        if (index >= formulas.size()) continue;
        const MathExtractor::Formula& formula = formulas[index];
        const std::size_t length = end + close.size() - at;
        if (source.substr(at, length) != MathExtractor::placeholder(formula.display, index)) {
            continue;
        }
        const std::string_view dollars = formula.display ? "$$" : "$";
        written.append(source, copied, at - copied);
        written.append(dollars).append(formula.src).append(dollars);
        copied = at + length;
        at = copied - 1;
    }
    if (copied == 0) return std::string(source);
    written.append(source, copied);
    return written;
}

// The images of the collected sources. Each source is loaded as the document wrote it and
// entered in the map under the text that the renderer and the sanitizer look up.
ImageMap loadImages(const std::vector<std::string>& sources,
                    const std::vector<MathExtractor::Formula>& formulas,
                    const std::filesystem::path& baseDir, std::stop_token stop) {
    if (formulas.empty()) return ImageLoader::load(sources, baseDir, std::move(stop));
    std::vector<std::string> written;
    written.reserve(sources.size());
    for (const std::string& source : sources) written.push_back(writtenSource(source, formulas));
    ImageMap images = ImageLoader::load(written, baseDir, std::move(stop));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (written[i] == sources[i]) continue;
        if (const auto found = images.find(written[i]); found != images.end()) {
            images.try_emplace(sources[i], found->second);
        }
    }
    return images;
}

// Whether a line closes the front matter: "---" once blanks are trimmed from both ends.
bool isClosingLine(std::string_view line) {
    if (line.find("---") == std::string_view::npos) return false;
    bool ascii = true;
    for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) return unicode::trimBlanks(unicode::fromUTF8(line)) == u"---";
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1) == "---";
}

// The lines of `text` joined by LF: every CR directly before an LF is part of the line end.
void appendLines(std::string& out, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t lf = text.find("\r\n"); lf != std::string_view::npos;
         lf = text.find("\r\n", start)) {
        out.append(text, start, lf - start);
        out += '\n';
        start = lf + 2;
    }
    out.append(text, start);
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

const std::string& processFontFaces() {
    static const std::string faces = HTMLPage::fontFaces(Resources::path("fonts"));
    return faces;
}

}  // namespace

std::string_view HTMLPage::head() {
    return "<!doctype html>\n"
           "<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
           "'unsafe-inline'; font-src data:; img-src data:\">\n"
           "<meta name=\"color-scheme\" content=\"light dark\">\n"
           "<style>";
}

std::string HTMLPage::fontFaces(const std::filesystem::path& folder) {
    struct Face {
        std::string_view file;
        std::string_view family;
    };
    static constexpr std::array<Face, 2> faces = {
        Face{"Geist-Variable.ttf", "Geist"},
        Face{"GeistMono-Variable.ttf", "Geist Mono"},
    };
    std::string rules;
    for (const Face& face : faces) {
        const std::optional<std::string> bytes = readFile(folder / face.file);
        if (!bytes) continue;
        rules += "@font-face{font-family:'";
        rules += face.family;
        rules += "';font-weight:100 900;src:url(data:font/ttf;base64,";
        Base64::appendEncoded(rules, *bytes);
        rules += ") format('truetype')}\n";
    }
    return rules;
}

HTMLPage::FrontMatter HTMLPage::splitFrontMatter(std::string_view text) {
    std::size_t contentStart = 0;
    if (text.starts_with("---\n")) {
        contentStart = 4;
    } else if (text.starts_with("---\r\n")) {
        contentStart = 5;
    } else {
        return {std::nullopt, std::string(text)};
    }

    for (std::size_t lineStart = contentStart;;) {
        const std::size_t lf = text.find('\n', lineStart);
        std::string_view line =
            text.substr(lineStart, lf == std::string_view::npos ? lf : lf - lineStart);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (isClosingLine(line)) {
            FrontMatter split{std::string(), std::string()};
            if (lineStart > contentStart) {
                appendLines(*split.frontMatter,
                            text.substr(contentStart, lineStart - contentStart));
                split.frontMatter->pop_back();  // the line end before the closing line
            }
            if (lf != std::string_view::npos) appendLines(split.body, text.substr(lf + 1));
            return split;
        }
        if (lf == std::string_view::npos) break;
        lineStart = lf + 1;
    }
    return {std::nullopt, std::string(text)};
}

std::string HTMLPage::render(std::string_view markdown, const std::filesystem::path& baseDir,
                             std::string_view extraCSS, std::stop_token stop) {
    const FrontMatter split = splitFrontMatter(markdown);
    const std::string capped = MarkdownLimits::capNesting(split.body, nestingLimit);
    const MathExtractor::Extraction math = MathExtractor::extract(capped);

    const MarkdownTree tree = MarkdownTree::parse(math.text);
    ImageCollector collector;
    collector.collect(tree.document());
    const ImageMap images = loadImages(collector.sources, math.formulas, baseDir, std::move(stop));
    const std::string body =
        MathExtractor::restore(HTMLRenderer::render(tree.document(), images), math.formulas);

    const std::string& faces = processFontFaces();
    const std::string_view sheet = styleSheet();
    std::string page;
    page.reserve(head().size() + faces.size() + sheet.size() + extraCSS.size() + body.size() +
                 (split.frontMatter ? split.frontMatter->size() + 64 : 0) + 64);
    page += head();
    page += faces;
    page += sheet;
    page += extraCSS;
    page += "</style></head>\n<body><main>";
    if (split.frontMatter) {
        page += "<pre class=\"front\"><code>";
        HTMLEscaping::appendEscaped(page, *split.frontMatter);
        page += "</code></pre>\n";
    }
    page += body;
    page += "</main></body></html>";
    return page;
}

}  // namespace tolva
