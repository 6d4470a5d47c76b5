#include "Shared/HTMLPage.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Resources.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/Base64.hpp"
#include "Shared/CodeRegions.hpp"
#include "Shared/FrontMatter.hpp"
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

// Whether a text can hold an image at all: an image's own syntax ("![") or an img tag of raw
// HTML. A text without either is spared the walk that gathers the sources.
bool mayHoldImages(std::string_view text) {
    if (text.find("![") != std::string_view::npos) return true;
    for (std::size_t at = text.find('<'); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        const std::string_view name = text.substr(at + 1, 3);
        if (name.size() == 3 && (name[0] | 0x20) == 'i' && (name[1] | 0x20) == 'm' &&
            (name[2] | 0x20) == 'g') {
            return true;
        }
    }
    return false;
}

// The first character of every math placeholder (U+E000).
constexpr std::string_view placeholderLead = "\xEE\x80\x80";

// Whether a formula's source may hold text that the parser reads as code when the dollar
// signs are not taken: a backtick, a raw pre or code tag, or an indented line.
bool mayHoldCode(const std::vector<MathExtractor::Formula>& formulas) {
    const auto tagAt = [](std::string_view src, std::size_t at) {
        for (std::string_view name : {"<pre", "<code"}) {
            if (src.size() - at < name.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < name.size(); ++i) {
                same = same && (src[at + i] | 0x20) == (name[i] | 0x20);
            }
            if (same) return true;
        }
        return false;
    };
    for (const MathExtractor::Formula& formula : formulas) {
        const std::string_view src = formula.src;
        if (src.find('`') != std::string_view::npos) return true;
        for (std::size_t at = src.find('<'); at != std::string_view::npos;
             at = src.find('<', at + 1)) {
            if (tagAt(src, at)) return true;
        }
        for (std::size_t at = src.find_first_of("\n\r"); at != std::string_view::npos;
             at = src.find_first_of("\n\r", at + 1)) {
            const std::string_view next = src.substr(at + 1);
            if (next.starts_with("    ") || next.starts_with('\t')) return true;
        }
    }
    return false;
}

// An image source as the document wrote it. The math extraction runs before parsing, so a
// dollar-sign formula inside a source reaches the tree as its placeholder; each placeholder of
// a known formula is put back as the formula's source between its dollar signs.
std::string writtenSource(std::string_view source,
                          const std::vector<MathExtractor::Formula>& formulas) {
    const std::string_view open = MathExtractor::placeholderStart;
    std::string written;
    std::size_t copied = 0;
    for (std::size_t at = source.find(open); at != std::string_view::npos;
         at = source.find(open, at + 1)) {
        const std::optional<MathExtractor::Placeholder> mark =
            MathExtractor::readPlaceholder(source, at);
        if (!mark || mark->index >= formulas.size()) continue;
        const MathExtractor::Formula& formula = formulas[mark->index];
        if (formula.display != mark->display) continue;
        const std::size_t length = mark->length;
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
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    const std::streamoff size = file.tellg();
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), size)) return std::nullopt;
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
    const std::optional<tolva::FrontMatter::Span> span = tolva::FrontMatter::inPage(text);
    if (!span) return {std::nullopt, std::string(text)};
    FrontMatter split{std::string(), std::string()};
    if (span->contentEnd > span->contentStart) {
        appendLines(*split.frontMatter,
                    text.substr(span->contentStart, span->contentEnd - span->contentStart));
        split.frontMatter->pop_back();  // the line end before the closing line
    }
    appendLines(split.body, text.substr(span->end));
    return split;
}

std::string HTMLPage::render(std::string_view markdown, const std::filesystem::path& baseDir,
                             std::string_view extraCSS, std::stop_token stop) {
    const FrontMatter split = splitFrontMatter(markdown);
    const std::string capped = MarkdownLimits::capNesting(split.body, MarkdownLimits::nestingLimit);
    MathExtractor::Extraction math = MathExtractor::extract(capped);
    // A formula's own source can tell that it may hold code; only otherwise is the tree of the
    // text with the formulas taken needed to tell whether one landed in code.
    const bool mayHold = mayHoldCode(math.formulas);
    MarkdownTree tree = mayHold ? MarkdownTree::parse("") : MarkdownTree::parse(math.text);
    if (!math.formulas.empty() &&
        (mayHold || CodeRegions::holds(tree.document(), math.text, placeholderLead))) {
        // Some text that the parser reads as code held a dollar sign that the extraction took
        // for math (an indented block, a fence inside a list or a quote, raw pre or code), or
        // a formula may have taken in code: the formulas are taken again, none of them from
        // or into the code of the text as written.
        std::string wellFormed;
        std::string_view text = capped;
        if (!unicode::isValidUTF8(capped)) {
            wellFormed = unicode::toUTF8(unicode::fromUTF8(capped));
            text = wellFormed;
        }
        // Each tree goes as soon as it has served, so that its memory serves the next parse.
        tree = MarkdownTree::parse("");
        std::vector<CodeRegions::Region> code;
        {
            const MarkdownTree written = MarkdownTree::parse(text);
            code = CodeRegions::of(written.document(), text);
        }
        math = MathExtractor::extract(text, code);
        tree = MarkdownTree::parse(math.text);
    }
    ImageCollector collector;
    if (mayHoldImages(math.text)) collector.collect(tree.document());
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
