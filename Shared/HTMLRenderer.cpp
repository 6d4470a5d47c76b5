#include "Shared/HTMLRenderer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <thread>
#include <vector>

#include "Platform/ParallelRuns.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/AlertKind.hpp"
#include "Shared/HTMLEscaping.hpp"
#include "Shared/Highlighter.hpp"
#include "Shared/ImageLoader.hpp"
#include "Shared/MarkdownWalk.hpp"
#include "Shared/RawHTML.hpp"
#include "Shared/SafeURL.hpp"

namespace tolva {

namespace {

constexpr std::string_view checkMark = "\xE2\x9C\x93";           // U+2713
constexpr std::string_view placeholderSquare = "\xE2\x96\xA3 ";  // U+25A3 and a space

// An image's alternative text: its descendants' text, with soft breaks as spaces, hard breaks
// as line feeds, code spans between backticks and raw HTML as written.
std::string plainText(MarkdownNode image) {
    std::string text;
    for (MarkdownWalk walk(image); walk.next();) {
        if (!walk.entering()) continue;
        const MarkdownNode node = walk.node();
        switch (node.kind()) {
            case MarkdownKind::text:
            case MarkdownKind::inlineHTML:
                text += node.literal();
                break;
            case MarkdownKind::softBreak:
                text += ' ';
                break;
            case MarkdownKind::lineBreak:
                text += '\n';
                break;
            case MarkdownKind::code:
                text += '`';
                text += node.literal();
                text += '`';
                break;
            default:
                break;
        }
    }
    return text;
}

bool isLabelASCII(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '+' || c == '#';
}

// A code block's label: the characters of its info text that are letters, numbers, "-", "+"
// or "#", in order; all others, spaces included, are dropped.
std::string codeLabel(std::string_view info) {
    std::string label;
    bool ascii = true;
    for (char c : info) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (isLabelASCII(c)) label += c;
    }
    if (ascii) return label;

    label.clear();
    const std::u16string text = unicode::fromUTF8(info);
    unicode::Characters characters(text);
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t end = characters.next(index);
        const char32_t first = characters.first(index);
        if (unicode::isLetter(first) || unicode::isNumber(first) || first == U'-' ||
            first == U'+' || first == U'#') {
            label += unicode::toUTF8(std::u16string_view(text).substr(index, end - index));
        }
        index = end;
    }
    return label;
}

// Whether a text has at least `count` user-perceived characters.
bool hasCharacters(std::string_view utf8, std::size_t count) {
    if (utf8.size() < count) return false;
    const std::u16string text = unicode::fromUTF8(utf8);
    unicode::Characters characters(text);
    std::size_t seen = 0;
    for (std::size_t index = 0; index < text.size() && seen < count; ++seen) {
        index = characters.next(index);
    }
    return seen >= count;
}

// The longest alert marker, "[!important]", has 12 characters; once the first text of a block
// quote reaches this length without naming a kind, it is no marker.
constexpr std::size_t alertScanLimit = 15;

// Writes the body HTML of a subtree into one text. The walk keeps its own stack of open
// elements instead of recursing, so that no depth of nesting can exhaust the thread's stack.
class BodyWriter {
  public:
    BodyWriter(const ImageMap& images, std::string& out) : images_(images), out_(out) {}

    void write(MarkdownNode root) {
        for (MarkdownWalk walk(root); walk.next();) {
            if (walk.entering()) {
                enter(walk);
            } else {
                close(stack_.back());
                stack_.pop_back();
            }
        }
    }

  private:
    // One per container being written: what ends it. Every container that the walk enters
    // pushes one, and its exit pops it.
    struct Frame {
        std::string_view closing;  // written after the last child
        // When set, an element that got no content is taken out again: the text is cut back
        // to `dropFrom` if it still ends at `dropEnd`.
        std::size_t dropFrom = std::string::npos;
        std::size_t dropEnd = 0;
        bool headerRow = false;
        std::size_t column = 0;  // the next cell's column, for table rows
        // The children before this one are not written (an alert's marker); none: all are
        // written.
        MarkdownNode firstWritten;
        bool skipping = false;
    };

    void push(std::string_view closing) {
        stack_.emplace_back();
        stack_.back().closing = closing;
    }

    void enter(MarkdownWalk& walk) {
        const MarkdownNode node = walk.node();
        if (!stack_.empty() && stack_.back().skipping) {
            if (node != stack_.back().firstWritten) {
                walk.skipChildren();
                if (!node.isLeaf()) push({});
                return;
            }
            stack_.back().skipping = false;
        }
        open(node, walk);
    }

    void close(const Frame& frame) {
        if (frame.dropFrom != std::string::npos && out_.size() == frame.dropEnd) {
            out_.resize(frame.dropFrom);
            return;
        }
        out_ += frame.closing;
    }

    void open(MarkdownNode node, MarkdownWalk& walk) {
        switch (node.kind()) {
            case MarkdownKind::document:
            case MarkdownKind::other:
                push({});
                break;
            case MarkdownKind::heading:
                openHeading(node);
                break;
            case MarkdownKind::paragraph:
                if (node == alertParagraph_) {
                    openAlertParagraph();
                    break;
                }
                out_ += "<p>";
                push("</p>\n");
                break;
            case MarkdownKind::blockQuote:
                openBlockQuote(node);
                break;
            case MarkdownKind::list:
                openList(node);
                break;
            case MarkdownKind::item:
                openItem(node);
                break;
            case MarkdownKind::codeBlock:
                writeCodeBlock(node);
                break;
            case MarkdownKind::htmlBlock:
                writeRawHTML(node.literal());
                out_ += '\n';
                break;
            case MarkdownKind::thematicBreak:
                out_ += "<hr>\n";
                break;
            case MarkdownKind::table:
                alignments_ = node.tableAlignments();
                out_ += "<div class=\"table-wrap\"><table>\n";
                push("</tbody></table></div>\n");
                break;
            case MarkdownKind::tableRow:
                openRow(node);
                break;
            case MarkdownKind::tableCell:
                openCell();
                break;
            case MarkdownKind::text:
                HTMLEscaping::appendEscaped(out_, node.literal());
                break;
            case MarkdownKind::softBreak:
                out_ += '\n';
                break;
            case MarkdownKind::lineBreak:
                out_ += "<br>\n";
                break;
            case MarkdownKind::emphasis:
                out_ += "<em>";
                push("</em>");
                break;
            case MarkdownKind::strong:
                out_ += "<strong>";
                push("</strong>");
                break;
            case MarkdownKind::strikethrough:
                out_ += "<del>";
                push("</del>");
                break;
            case MarkdownKind::code:
                out_ += "<code>";
                HTMLEscaping::appendEscaped(out_, node.literal());
                out_ += "</code>";
                break;
            case MarkdownKind::inlineHTML:
                writeRawHTML(node.literal());
                break;
            case MarkdownKind::link:
                openLink(node);
                break;
            case MarkdownKind::image:
                writeImage(node);
                push({});  // its children are its alternative text, already written
                walk.skipChildren();
                break;
        }
    }

    void openHeading(MarkdownNode node) {
        static constexpr std::array<std::string_view, 6> opening = {"<h1>", "<h2>", "<h3>",
                                                                    "<h4>", "<h5>", "<h6>"};
        static constexpr std::array<std::string_view, 6> closing = {
            "</h1>\n", "</h2>\n", "</h3>\n", "</h4>\n", "</h5>\n", "</h6>\n"};
        const int level = std::clamp(node.headingLevel(), 1, 6);
        out_ += opening[level - 1];
        push(closing[level - 1]);
    }

    void openList(MarkdownNode node) {
        if (node.listType() == ListType::bullet) {
            out_ += "<ul>\n";
            push("</ul>\n");
            return;
        }
        out_ += "<ol";
        if (const int start = node.listStart(); start != 1) {
            std::array<char, 16> digits{};
            const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), start);
            out_ += " start=\"";
            out_.append(digits.data(), result.ptr);
            out_ += '"';
        }
        out_ += ">\n";
        push("</ol>\n");
    }

    void openItem(MarkdownNode node) {
        const std::optional<bool> checked = node.taskChecked();
        if (!checked) {
            out_ += "<li>";
        } else if (*checked) {
            out_ += "<li class=\"task\"><span class=\"box on\">";
            out_ += checkMark;
            out_ += "</span>";
        } else {
            out_ += "<li class=\"task\"><span class=\"box\"></span>";
        }
        push("</li>\n");
    }

    // A block quote whose first paragraph starts with an alert marker becomes an alert box:
    // the title, the rest of that paragraph (if any) and the following blocks.
    void openBlockQuote(MarkdownNode node) {
        const MarkdownNode paragraph = node.firstChild();
        std::optional<std::string_view> kind;
        MarkdownNode rest;
        if (paragraph && paragraph.kind() == MarkdownKind::paragraph) {
            std::string marker;
            for (MarkdownNode child = paragraph.firstChild();
                 child && child.kind() == MarkdownKind::text; child = child.next()) {
                marker += child.literal();
                if ((kind = AlertKind::of(marker))) {
                    rest = child.next();
                    break;
                }
                if (hasCharacters(marker, alertScanLimit)) break;
            }
        }
        if (!kind) {
            out_ += "<blockquote>";
            push("</blockquote>\n");
            return;
        }

        out_ += "<div class=\"alert ";
        out_ += *kind;
        out_ += "\"><p class=\"alert-title\">";
        out_ += static_cast<char>(kind->front() - 'a' + 'A');
        out_ += kind->substr(1);
        out_ += "</p>";
        push("</div>\n");

        if (rest &&
            (rest.kind() == MarkdownKind::softBreak || rest.kind() == MarkdownKind::lineBreak)) {
            rest = rest.next();
        }
        alertParagraph_ = paragraph;
        alertRest_ = rest;
    }

    // The first paragraph of an alert: the children after the marker, if any, as a paragraph
    // of their own that is taken out again when it stays empty.
    void openAlertParagraph() {
        const std::size_t start = out_.size();
        out_ += "<p>";
        push("</p>");
        Frame& frame = stack_.back();
        frame.dropFrom = start;
        frame.dropEnd = out_.size();
        frame.firstWritten = alertRest_;
        frame.skipping = true;
        alertParagraph_ = MarkdownNode();
    }

    void writeCodeBlock(MarkdownNode node) {
        const std::string_view info = node.fenceInfo();
        std::string_view code = node.literal();
        if (!code.empty() && code.back() == '\n') code.remove_suffix(1);

        out_ += "<pre>";
        if (const std::string label = codeLabel(info); !label.empty()) {
            out_ += "<span class=\"lang\">";
            HTMLEscaping::appendEscaped(out_, label);
            out_ += "</span>";
        }
        out_ += "<code>";
        writeHighlighted(code, node.fenceLanguage());
        out_ += "</code></pre>\n";
    }

    // The highlighter lower-cases the language itself and escapes code it has no rules for.
    void writeHighlighted(std::string_view code, std::string_view language) {
        out_ += Highlighter::html(unicode::fromUTF8(code), unicode::fromUTF8(language));
    }

    void writeRawHTML(std::string_view raw) {
        if (images_.empty()) {
            out_ += RawHTML::sanitize(raw, images_);
            return;
        }
        // Every use of a loaded image in this HTML is charged to the page's budget; an image
        // whose uses no longer fit is left out of the map the sanitizer sees, so it shows as a
        // placeholder.
        std::map<std::string, std::size_t, std::less<>> uses;
        for (std::string& source : RawHTML::imageSources(raw)) {
            if (images_.count(source)) ++uses[std::move(source)];
        }
        std::vector<ImageMap::const_iterator> fitting;
        bool allFit = true;
        for (const auto& [source, count] : uses) {
            const auto entry = images_.find(source);
            if (charge(entry->second.size() * count)) {
                fitting.push_back(entry);
            } else {
                allFit = false;
            }
        }
        if (allFit) {
            out_ += RawHTML::sanitize(raw, images_);
            return;
        }
        ImageMap kept;
        for (const auto& entry : fitting) kept.insert(*entry);
        out_ += RawHTML::sanitize(raw, kept);
    }

    // Each use of an image embeds its data again. The loader bounds the distinct images of a
    // page; this bounds their uses, so that a short text repeating one large image cannot make
    // a page of many gigabytes. Returns whether `bytes` more still fit the page's total.
    bool charge(std::size_t bytes) {
        if (bytes > imageBudget_) return false;
        imageBudget_ -= bytes;
        return true;
    }

    void openRow(MarkdownNode node) {
        if (node.isHeaderRow()) {
            out_ += "<thead><tr>";
            push("</tr></thead>\n<tbody>\n");
            stack_.back().headerRow = true;
        } else {
            out_ += "<tr>";
            push("</tr>\n");
        }
    }

    void openCell() {
        bool header = false;
        std::size_t column = 0;
        if (!stack_.empty()) {
            header = stack_.back().headerRow;
            column = stack_.back().column++;
        }
        out_ += header ? "<th" : "<td";
        if (column < alignments_.size()) {
            switch (alignments_[column]) {
                case TableAlignment::left:
                    out_ += " style=\"text-align:left\"";
                    break;
                case TableAlignment::center:
                    out_ += " style=\"text-align:center\"";
                    break;
                case TableAlignment::right:
                    out_ += " style=\"text-align:right\"";
                    break;
                case TableAlignment::none:
                    break;
            }
        }
        out_ += '>';
        push(header ? "</th>" : "</td>");
    }

    // A link whose destination is not safe keeps its text and loses its element; its title is
    // never written.
    void openLink(MarkdownNode node) {
        const std::optional<std::string> safe = SafeURL::of(std::optional(node.destination()));
        if (!safe) {
            push({});
            return;
        }
        out_ += "<a href=\"";
        HTMLEscaping::appendEscaped(out_, *safe);
        out_ += "\">";
        push("</a>");
    }

    void writeImage(MarkdownNode node) {
        const std::string alt = plainText(node);
        const std::string_view source = node.destination();
        if (!source.empty()) {
            if (const auto found = images_.find(source);
                found != images_.end() && charge(found->second.size())) {
                out_ += "<img src=\"";
                out_ += found->second;
                out_ += "\" alt=\"";
                HTMLEscaping::appendEscaped(out_, alt);
                out_ += "\">";
                return;
            }
        }
        out_ += "<span class=\"img\">";
        out_ += placeholderSquare;
        if (alt.empty()) {
            out_ += "image";
        } else {
            HTMLEscaping::appendEscaped(out_, alt);
        }
        out_ += "</span>";
    }

    const ImageMap& images_;
    std::size_t imageBudget_ = ImageLoader::maxPageBytes;
    std::string& out_;
    std::vector<Frame> stack_;
    std::vector<TableAlignment> alignments_;
    // The first paragraph of the alert just opened, and the first of its children written.
    MarkdownNode alertParagraph_;
    MarkdownNode alertRest_;
};

}  // namespace

namespace {

// A document of this many lines and more is written in parts on several threads.
constexpr int linesForParts = 8000;
constexpr int linesPerPart = 4000;
constexpr std::size_t mostParts = 8;

// The first block of each part of a document's blocks: parts of about equal numbers of source
// lines, each starting at a top-level block. Only the document's own children are visited.
std::vector<MarkdownNode> partStarts(MarkdownNode document) {
    std::vector<MarkdownNode> starts;
    const int lines = document.sourceRange().end.line;
    if (lines < linesForParts) return starts;
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts =
        std::min({threads, mostParts, static_cast<std::size_t>(lines / linesPerPart)});
    if (parts < 2) return starts;
    for (MarkdownNode block : document.children()) {
        const std::size_t due = starts.size();
        if (starts.empty() ||
            (due < parts && static_cast<std::size_t>(block.sourceRange().start.line) >=
                                due * static_cast<std::size_t>(lines) / parts)) {
            starts.push_back(block);
        }
    }
    return starts;
}

}  // namespace

std::string HTMLRenderer::render(MarkdownNode node, const ImageMap& images) {
    std::string out;
    if (!node) return out;
    // Blocks are written one after the other and each on its own: only the page's budget for
    // embedded images runs across them, and without images there is none to keep. The parts are
    // then written apart and joined.
    const std::vector<MarkdownNode> starts = node.kind() == MarkdownKind::document && images.empty()
                                                 ? partStarts(node)
                                                 : std::vector<MarkdownNode>();
    if (starts.size() < 2) {
        BodyWriter(images, out).write(node);
        return out;
    }
    std::vector<std::string> parts(starts.size());
    const auto writePart = [&](std::size_t i) {
        const MarkdownNode end = i + 1 < starts.size() ? starts[i + 1] : MarkdownNode();
        BodyWriter writer(images, parts[i]);
        for (MarkdownNode block = starts[i]; block != end; block = block.next()) {
            writer.write(block);
        }
    };
    runInParallel(starts.size(), writePart);
    std::size_t size = 0;
    for (const std::string& part : parts) size += part.size();
    out.reserve(size);
    for (const std::string& part : parts) out += part;
    return out;
}

}  // namespace tolva
