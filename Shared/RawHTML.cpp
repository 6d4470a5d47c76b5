#include "Shared/RawHTML.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "Platform/Unicode.hpp"
#include "Shared/HTMLEscaping.hpp"
#include "Shared/SafeURL.hpp"

// The tag, attribute and comment syntax below is matched by hand, in one forward pass each,
// rather than with backtracking patterns: hostile text (thousands of unclosed "<" or "<!--",
// huge attribute runs) must cost linear time. Each scanner says which syntax it reads;
// all delimiters are ASCII, so the scans work on UTF-8 bytes and only the white-space test
// decodes code points.

namespace tolva {

namespace {

// Tag names written again; sorted for binary search.
constexpr auto allowedTags = std::to_array<std::string_view>({
    "a",     "b",   "blockquote", "br",    "caption", "center", "code",    "del", "details",
    "div",   "em",  "h1",         "h2",    "h3",      "h4",     "h5",      "h6",  "hr",
    "i",     "img", "ins",        "kbd",   "li",      "mark",   "ol",      "p",   "picture",
    "pre",   "s",   "small",      "span",  "strong",  "sub",    "summary", "sup", "table",
    "tbody", "td",  "th",         "thead", "tr",      "u",      "ul",
});
static_assert(allowedTags.size() == 43);
static_assert(std::is_sorted(allowedTags.begin(), allowedTags.end()));

bool isAllowed(std::string_view name) {
    return std::binary_search(allowedTags.begin(), allowedTags.end(), name);
}
// Removed without trace, start and end tags alike.
bool isDropped(std::string_view name) { return name == "source" || name == "track"; }
// Allowed names whose end tags are removed.
bool isVoid(std::string_view name) { return name == "br" || name == "hr" || name == "img"; }

bool isASCIILetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(),
                      [](char a, char b) { return asciiLower(a) == b; });
}

std::string asciiLowercased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    return lower;
}

// The byte length of the UTF-8 sequence that starts at `i` (the text is well-formed).
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, text.size() - i);
}

// The byte length of the white-space character (Unicode White_Space, as the pattern class \s)
// at `i`, or 0 when there is none.
std::size_t whiteSpaceAt(std::string_view text, std::size_t i) {
    if (i >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return unicode::isWhitespace(lead) ? 1 : 0;
    const std::size_t length = sequenceLength(text, i);
    char32_t c = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return unicode::isWhitespace(c) ? length : 0;
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t i) {
    while (std::size_t length = whiteSpaceAt(text, i)) i += length;
    return i;
}

// Comments: "<!--", the shortest run of any characters (line breaks too), "-->". A "<!--"
// without a later "-->" stays, and then so does every later one.
std::string withoutComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t p = 0;
    while (true) {
        const std::size_t open = text.find("<!--", p);
        if (open == text.npos) break;
        const std::size_t close = text.find("-->", open + 4);
        if (close == text.npos) break;
        out.append(text, p, open - p);
        p = close + 3;
    }
    out.append(text, p);
    return out;
}

// A tag: "<", an optional "/", an ASCII letter and then letters and digits (the name), any
// characters but "<" and ">" (the attribute text), ">".
struct Tag {
    std::size_t start = 0;
    std::size_t end = 0;  // after the ">"
    bool closing = false;
    std::string_view name;
    std::string_view attributes;
};

// The next tag at or after `from`, or none. A failed try stops at the next "<" or ">", where
// the following try starts, so no character is looked at twice.
std::optional<Tag> nextTag(std::string_view text, std::size_t from) {
    std::size_t i = text.find('<', from);
    while (i != text.npos) {
        std::size_t j = i + 1;
        const bool closing = j < text.size() && text[j] == '/';
        if (closing) ++j;
        if (j < text.size() && isASCIILetter(text[j])) {
            std::size_t nameEnd = j + 1;
            while (nameEnd < text.size() &&
                   (isASCIILetter(text[nameEnd]) || isASCIIDigit(text[nameEnd]))) {
                ++nameEnd;
            }
            const std::size_t stop = text.find_first_of("<>", nameEnd);
            // Without a later "<" or ">" no tag can follow at all.
            if (stop == text.npos) return std::nullopt;
            if (text[stop] == '>') {
                return Tag{i, stop + 1, closing, text.substr(j, nameEnd - j),
                           text.substr(nameEnd, stop - nameEnd)};
            }
            i = stop;
        } else {
            i = text.find('<', i + 1);
        }
    }
    return std::nullopt;
}

// The attributes that the written tags use, from a tag's attribute text. A later attribute of
// the same name replaces an earlier one; every other attribute is read and dropped.
struct Attributes {
    std::optional<std::string> src, alt, width, height, href, align, colspan, rowspan;
    bool open = false;
};

// Values in raw HTML may write "&" as "&amp;"; no other entity is decoded.
std::string decodeAmpersands(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    std::size_t p = 0;
    while (true) {
        const std::size_t found = value.find("&amp;", p);
        if (found == value.npos) break;
        out.append(value, p, found - p);
        out.push_back('&');
        p = found + 5;
    }
    out.append(value, p);
    return out;
}

void store(Attributes& attributes, std::string_view rawName, std::string_view rawValue) {
    const std::string name = asciiLowercased(rawName);
    std::optional<std::string>* slot = nullptr;
    if (name == "src")
        slot = &attributes.src;
    else if (name == "alt")
        slot = &attributes.alt;
    else if (name == "width")
        slot = &attributes.width;
    else if (name == "height")
        slot = &attributes.height;
    else if (name == "href")
        slot = &attributes.href;
    else if (name == "align")
        slot = &attributes.align;
    else if (name == "colspan")
        slot = &attributes.colspan;
    else if (name == "rowspan")
        slot = &attributes.rowspan;
    else if (name == "open")
        attributes.open = true;
    if (slot) *slot = decodeAmpersands(rawValue);
}

bool isNameCharacter(char c) { return isASCIILetter(c) || isASCIIDigit(c) || c == '-' || c == ':'; }

// The value after "=" and white space at `i`: double-quoted, single-quoted, or unquoted (no
// white space, quotes or ">"). Sets `end` to the position after it.
std::optional<std::string_view> valueAt(std::string_view text, std::size_t i, std::size_t& end) {
    if (i >= text.size()) return std::nullopt;
    const char quote = text[i];
    if (quote == '"' || quote == '\'') {
        const std::size_t close = text.find(quote, i + 1);
        if (close == text.npos) return std::nullopt;
        end = close + 1;
        return text.substr(i + 1, close - i - 1);
    }
    std::size_t j = i;
    while (j < text.size() && text[j] != '"' && text[j] != '\'' && text[j] != '>' &&
           !whiteSpaceAt(text, j)) {
        j += sequenceLength(text, j);
    }
    if (j == i) return std::nullopt;
    end = j;
    return text.substr(i, j - i);
}

// The bare "open" test: the word "open" in any letter case, with white space or the text's
// ends on both sides, anywhere in the attribute text (quoted values included).
bool hasBareOpen(std::string_view text) {
    bool boundary = true;
    for (std::size_t i = 0; i < text.size();) {
        if (boundary && text.size() - i >= 4 && equalsIgnoringCase(text.substr(i, 4), "open") &&
            (i + 4 == text.size() || whiteSpaceAt(text, i + 4))) {
            return true;
        }
        const std::size_t space = whiteSpaceAt(text, i);
        boundary = space > 0;
        i += space ? space : sequenceLength(text, i);
    }
    return false;
}

// Attributes with a value: a name (an ASCII letter, then letters, digits, "-" and ":"), white
// space, "=", white space and the value. Attributes without "=" are ignored, except for the
// bare "open" test.
Attributes attributes(std::string_view text) {
    Attributes found;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isASCIILetter(text[i])) {
            ++i;
            continue;
        }
        std::size_t nameEnd = i + 1;
        while (nameEnd < text.size() && isNameCharacter(text[nameEnd])) ++nameEnd;
        const std::size_t equals = skipWhiteSpace(text, nameEnd);
        std::size_t end = 0;
        std::optional<std::string_view> value;
        if (equals < text.size() && text[equals] == '=') {
            value = valueAt(text, skipWhiteSpace(text, equals + 1), end);
        }
        if (value) {
            store(found, text.substr(i, nameEnd - i), *value);
            i = end;
        } else {
            // A try from any later letter of the same name would reach the same end and fail
            // the same way.
            i = nameEnd;
        }
    }
    if (!found.open && hasBareOpen(text)) found.open = true;
    return found;
}

// A width, height or span value: 1 to 4 characters, each numeric (decimal digits, but also
// such as vulgar fractions); anything else gives none.
std::optional<std::string_view> digits(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    const std::u16string text = unicode::fromUTF8(*value);
    unicode::Characters characters(text);
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i = characters.next(i)) {
        if (++count > 4 || !unicode::isNumber(characters.first(i))) return std::nullopt;
    }
    return std::string_view(*value);
}

std::optional<std::string_view> alignment(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    // Only ASCII letters lower-case to the letters of these words.
    for (std::string_view accepted : {"left", "center", "right"}) {
        if (equalsIgnoringCase(*value, accepted)) return accepted;
    }
    return std::nullopt;
}

void appendImage(std::string& out, const Attributes& attributes, const ImageMap& images) {
    const std::string_view alt =
        attributes.alt ? std::string_view(*attributes.alt) : std::string_view();
    const auto loaded = attributes.src ? images.find(*attributes.src) : images.end();
    if (loaded == images.end()) {
        out.append("<span class=\"img\">\u25A3 ");
        if (alt.empty())
            out.append("image");
        else
            HTMLEscaping::appendEscaped(out, alt);
        out.append("</span>");
        return;
    }
    out.append("<img src=\"").append(loaded->second).append("\" alt=\"");
    HTMLEscaping::appendEscaped(out, alt);
    out.push_back('"');
    if (auto width = digits(attributes.width))
        out.append(" width=\"").append(*width).push_back('"');
    if (auto height = digits(attributes.height))
        out.append(" height=\"").append(*height).push_back('"');
    out.push_back('>');
}

// The HTML written for an allowed start tag. No attribute of the source is copied through;
// only those built here are written, in this fixed order.
void appendOpenTag(std::string& out, std::string_view name, const Attributes& attributes,
                   const ImageMap& images) {
    if (name == "img") {
        appendImage(out, attributes, images);
    } else if (name == "a") {
        const auto url = attributes.href
                             ? SafeURL::of(std::optional<std::string_view>(*attributes.href))
                             : std::nullopt;
        if (!url) {
            out.append("<a>");
            return;
        }
        out.append("<a href=\"");
        HTMLEscaping::appendEscaped(out, *url);
        out.append("\">");
    } else if (name == "center") {
        out.append("<div style=\"text-align:center\">");
    } else if (name == "details") {
        out.append(attributes.open ? "<details open>" : "<details>");
    } else if (name == "p" || name == "div" || name == "th" || name == "td" ||
               (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')) {
        out.append("<").append(name);
        if (auto align = alignment(attributes.align))
            out.append(" style=\"text-align:").append(*align).push_back('"');
        if (name == "th" || name == "td") {
            if (auto span = digits(attributes.colspan))
                out.append(" colspan=\"").append(*span).push_back('"');
            if (auto span = digits(attributes.rowspan))
                out.append(" rowspan=\"").append(*span).push_back('"');
        }
        out.push_back('>');
    } else {
        out.append("<").append(name).push_back('>');
    }
}

// Text as the patterns see it: well-formed, each invalid byte sequence as U+FFFD.
std::string wellFormed(std::string_view html) {
    if (unicode::isValidUTF8(html)) return std::string(html);
    return unicode::toUTF8(unicode::fromUTF8(html));
}

}  // namespace

std::string RawHTML::sanitize(std::string_view html, const ImageMap& images) {
    const std::string text = withoutComments(wellFormed(html));
    std::string out;
    out.reserve(text.size() + text.size() / 8);

    std::size_t p = 0;
    for (auto tag = nextTag(text, 0); tag; tag = nextTag(text, tag->end)) {
        HTMLEscaping::appendEscaped(out, std::string_view(text).substr(p, tag->start - p));
        p = tag->end;
        const std::string name = asciiLowercased(tag->name);
        if (isDropped(name)) continue;
        if (!isAllowed(name)) {
            // Shown as text, so it can do nothing.
            HTMLEscaping::appendEscaped(
                out, std::string_view(text).substr(tag->start, tag->end - tag->start));
        } else if (tag->closing) {
            if (!isVoid(name))
                out.append("</").append(name == "center" ? "div" : name).push_back('>');
        } else {
            appendOpenTag(out, name, attributes(tag->attributes), images);
        }
    }
    HTMLEscaping::appendEscaped(out, std::string_view(text).substr(p));
    return out;
}

std::vector<std::string> RawHTML::imageSources(std::string_view html) {
    const std::string text = wellFormed(html);
    std::vector<std::string> sources;
    for (auto tag = nextTag(text, 0); tag; tag = nextTag(text, tag->end)) {
        if (tag->closing || !equalsIgnoringCase(tag->name, "img")) continue;
        Attributes found = attributes(tag->attributes);
        if (found.src && !found.src->empty()) sources.push_back(std::move(*found.src));
    }
    return sources;
}

}  // namespace tolva
