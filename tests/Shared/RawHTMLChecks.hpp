/*
 * Judges sanitized HTML in two independent ways: by reading the output strictly against a fixed
 * table, and by computing the expected output a second time. The second way turns the text into
 * UTF-16, cuts out comments, walks the tag matches, collects each opening tag's attributes in a
 * map and writes the tag anew from that map, escaping the text between tags. Both ways take the
 * same image map, whose keys are sources as written in the input and whose values are what may
 * appear in the output.
 */
#pragma once

// Helpers shared by the sanitizer's tests and its fuzz target:
// - `whitelistViolation` reads sanitized HTML back, tag by tag, and names the first element,
//   attribute, link or character that the whitelist does not allow;
// - `referenceSanitize` and `referenceImageSources` are the sanitizer's rules run directly
//   with the backtracking regular expressions that define its syntax (slow on hostile input,
//   fine for short texts), to compare the linear scanner against.

#include <unicode/regex.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Regex.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/HTMLEscaping.hpp"
#include "Shared/ImageMap.hpp"
#include "Shared/SafeURL.hpp"

namespace tolva::testing {

// Decodes the entities that the sanitizer can write into an attribute value, plus numeric
// ones, so that a link is judged as the browser will read it.
inline std::string decodeEntities(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] != '&') {
            out.push_back(value[i++]);
            continue;
        }
        // What is decoded here is not read again: from "&amp;lt;" the first five bytes give "&"
        // and the rest is copied, so the result is "&lt;" and not "<". No entity is a prefix of
        // another, so the order of the map does not matter.
        static const std::map<std::string_view, char> named = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
        bool done = false;
        for (const auto& [entity, c] : named) {
            if (value.substr(i, entity.size()) == entity) {
                out.push_back(c);
                i += entity.size();
                done = true;
                break;
            }
        }
        if (!done && value.substr(i, 2) == "&#") {
            // Numeric entities, decimal or hexadecimal, with or without the closing ";".
            const bool hex = i + 2 < value.size() && (value[i + 2] == 'x' || value[i + 2] == 'X');
            std::size_t j = i + (hex ? 3 : 2);
            unsigned long code = 0;
            const std::size_t first = j;
            while (j < value.size() && (hex ? std::isxdigit(static_cast<unsigned char>(value[j]))
                                            : std::isdigit(static_cast<unsigned char>(value[j])))) {
                // Base 16 reads decimal digits correctly too, so one call serves both forms:
                // "&#x6A;" gives 6 * 16 + 10 = 106, the letter j. The cap, one past the last
                // Unicode code point, keeps a long run of digits from overflowing.
                code = std::min(
                    code * (hex ? 16 : 10) + std::stoul(std::string(1, value[j]), nullptr, 16),
                    0x110000ul);
                ++j;
            }
            // Without a digit, as in "&#;", nothing is decoded and the "&" is copied below as an
            // ordinary character.
            if (j > first) {
                // A scheme name is pure ASCII, so other characters need no exact decoding. The "?"
                // in their place makes isUnsafeLink see no scheme if it comes before the colon.
                out += code < 0x80 ? std::string(1, static_cast<char>(code)) : std::string("?");
                i = j < value.size() && value[j] == ';' ? j + 1 : j;
                done = true;
            }
        }
        if (!done) out.push_back(value[i++]);
    }
    return out;
}

// Whether a browser would follow this href to a scheme other than http, https or mailto.
inline bool isUnsafeLink(std::string_view href) {
    std::string compact;
    // Browsers drop tabs and line breaks inside a URL and blanks around it, so a scheme split by
    // them still works. Removing them after decoding catches both the raw and the entity form:
    // "Java&#9;Script:x" becomes "javascript:x" and is unsafe.
    for (unsigned char c : decodeEntities(href)) {
        if (c > 0x20 && c != 0x7F) compact.push_back(static_cast<char>(std::tolower(c)));
    }
    const std::size_t colon = compact.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = compact.substr(0, colon);
    // A colon after one of these belongs to a path, query or fragment: "/wiki/a:b" is a relative
    // link.
    if (scheme.find_first_of("/?#") != std::string::npos) return false;
    return scheme != "http" && scheme != "https" && scheme != "mailto";
}

// The first thing in `html` outside the whitelist, described; empty when all is allowed.
inline std::string whitelistViolation(std::string_view html, const ImageMap& images) {
    // The names are those of the output, so center is absent: the sanitizer writes it as a div
    // with a style. An empty set means that the element may carry no attribute at all.
    static const std::map<std::string, std::set<std::string>, std::less<>> elements = {
        {"a", {"href"}},
        {"b", {}},
        {"blockquote", {}},
        {"br", {}},
        {"caption", {}},
        {"code", {}},
        {"del", {}},
        {"details", {"open"}},
        {"div", {"style"}},
        {"em", {}},
        {"h1", {"style"}},
        {"h2", {"style"}},
        {"h3", {"style"}},
        {"h4", {"style"}},
        {"h5", {"style"}},
        {"h6", {"style"}},
        {"hr", {}},
        {"i", {}},
        {"img", {"src", "alt", "width", "height"}},
        {"ins", {}},
        {"kbd", {}},
        {"li", {}},
        {"mark", {}},
        {"ol", {}},
        {"p", {"style"}},
        {"picture", {}},
        {"pre", {}},
        {"s", {}},
        {"small", {}},
        {"span", {"class"}},
        {"strong", {}},
        {"sub", {}},
        {"summary", {}},
        {"sup", {}},
        {"table", {}},
        {"tbody", {}},
        {"td", {"style", "colspan", "rowspan"}},
        {"th", {"style", "colspan", "rowspan"}},
        {"thead", {}},
        {"tr", {}},
        {"u", {}},
        {"ul", {}}};
    std::set<std::string, std::less<>> dataURIs;
    for (const auto& [source, uri] : images) dataURIs.insert(uri);

    // Lower case only, since the sanitizer writes names that way. A capital ends the name early,
    // and the shortened name or the character after it is then reported.
    auto isNameChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    for (std::size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '>') return "stray > at " + std::to_string(i);
        if (c == '&') {
            bool entity = false;
            for (std::string_view e : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
                entity = entity || html.substr(i, e.size()) == e;
            }
            if (!entity) return "bare & at " + std::to_string(i);
            // Stepping over the "&" alone is enough, because the rest of the entity reads as plain
            // text.
            ++i;
            continue;
        }
        if (c != '<') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        const bool closing = j < html.size() && html[j] == '/';
        if (closing) ++j;
        const std::size_t nameStart = j;
        while (j < html.size() && isNameChar(html[j])) ++j;
        const std::string name(html.substr(nameStart, j - nameStart));
        const auto element = elements.find(name);
        if (element == elements.end()) return "element <" + name + "> at " + std::to_string(i);
        // Exactly one space comes before an attribute; a second one gives an empty name, which no
        // element allows. Closing tags skip the loop, so an attribute on one ends as a malformed
        // tag.
        while (j < html.size() && html[j] == ' ' && !closing) {
            const std::size_t attrStart = ++j;
            while (j < html.size() && isNameChar(html[j])) ++j;
            const std::string attr(html.substr(attrStart, j - attrStart));
            if (!element->second.count(attr)) return "attribute " + attr + " on <" + name + ">";
            // Stays empty for an attribute without "=", which is how the open of details passes.
            std::string value;
            if (j < html.size() && html[j] == '=') {
                if (j + 1 >= html.size() || html[j + 1] != '"') return "unquoted value of " + attr;
                const std::size_t close = html.find('"', j + 2);
                if (close == std::string_view::npos) return "unterminated value of " + attr;
                value = html.substr(j + 2, close - j - 2);
                j = close + 1;
            }
            if (value.find_first_of("<>'") != std::string::npos) return "raw markup in " + attr;
            if (attr == "href" && isUnsafeLink(value)) return "unsafe link " + value;
            if (attr == "src" && !dataURIs.count(value))
                return "src not from the image map: " + value;
            if (attr == "style" && value != "text-align:left" && value != "text-align:center" &&
                value != "text-align:right") {
                return "style " + value;
            }
            // The one class in use marks the span that stands in for an image missing from the
            // map.
            if (attr == "class" && value != "img") return "class " + value;
            if ((attr == "width" || attr == "height" || attr == "colspan" || attr == "rowspan") &&
                value.find('&') != std::string::npos) {
                return "entity in " + attr;
            }
        }
        // Also reached by a self-closing form such as "<br/>", where the name is followed by a
        // slash.
        if (j >= html.size() || html[j] != '>') return "malformed tag at " + std::to_string(i);
        i = j + 1;
    }
    return "";
}

// ---- The rules run with the defining regular expressions --------------------------------

inline const Regex& referenceTagRE() {
    // Group 1 is the slash of a closing tag, group 2 the name and group 3 the rest. The rest stops
    // at the first ">" even inside quotes, and a "<" with no letter after it or its slash, as in
    // "a < b", is no tag.
    static const Regex re(u"<(/?)([A-Za-z][A-Za-z0-9]*)([^<>]*)>");
    return re;
}

inline std::u16string groupText(std::u16string_view text, const Regex::Match& match,
                                std::size_t group) {
    // A group that took no part in the match gives an empty string, the same as one that matched
    // nothing.
    const auto range = match.group(group);
    return range ? std::u16string(text.substr(range->location, range->length)) : std::u16string();
}

inline std::map<std::string, std::string> referenceAttributes(std::u16string_view text) {
    static const Regex attrRE(
        uR"re(([A-Za-z][A-Za-z0-9\-:]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re");
    static const Regex openRE(u"(?i)(^|\\s)open(\\s|$)");
    std::map<std::string, std::string> found;
    for (const auto& match : attrRE.allMatches(text)) {
        std::string value;
        // The groups are the double-quoted, single-quoted and bare forms of the value, and just
        // one of them takes part in a match.
        for (std::size_t group : {2, 3, 4}) {
            if (match.group(group)) value = unicode::toUTF8(groupText(text, match, group));
        }
        std::string decoded;
        for (std::size_t i = 0; i < value.size();) {
            // Only "&amp;" is decoded, and once: "?a=1&amp;b=2" becomes "?a=1&b=2", while "&lt;"
            // stays as written. Image map keys and links are compared in this form.
            if (value.compare(i, 5, "&amp;") == 0) {
                decoded.push_back('&');
                i += 5;
            } else {
                decoded.push_back(value[i++]);
            }
        }
        // Names are lowercased, and of two attributes with the same name the later one wins.
        found[unicode::toUTF8(unicode::lowercased(groupText(text, match, 1)))] = decoded;
    }
    // The pattern above needs a "=", so a bare open is looked for separately. It must stand
    // between white space or the ends of the text; "opened" does not count.
    if (!found.count("open") && openRE.isFound(text)) found["open"] = "";
    return found;
}

// Gives the value unchanged if it is one to four characters long and all of them are numbers,
// otherwise nothing, so that the caller leaves the attribute out. "1000" is kept and "10000"
// dropped, not shortened.
inline std::optional<std::string> referenceDigits(const std::map<std::string, std::string>& attrs,
                                                  const std::string& key) {
    const auto it = attrs.find(key);
    if (it == attrs.end() || it->second.empty()) return std::nullopt;
    const std::u16string text = unicode::fromUTF8(it->second);
    unicode::Characters characters(text);
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i = characters.next(i)) {
        ++count;
        if (!unicode::isNumber(characters.first(i))) return std::nullopt;
    }
    if (count > 4) return std::nullopt;
    return it->second;
}

inline std::string referenceOpenTag(const std::string& name,
                                    const std::map<std::string, std::string>& attrs,
                                    const ImageMap& images) {
    auto get = [&](const std::string& key) -> std::optional<std::string> {
        const auto it = attrs.find(key);
        return it == attrs.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    if (name == "img") {
        const std::string alt = get("alt").value_or("");
        const auto src = get("src");
        // The source must be a key of the map, and the mapped value is written in its place, so
        // the original address does not reach the output.
        if (src && images.count(*src)) {
            std::string out =
                "<img src=\"" + images.at(*src) + "\" alt=\"" + HTMLEscaping::escape(alt) + "\"";
            if (auto w = referenceDigits(attrs, "width")) out += " width=\"" + *w + "\"";
            if (auto h = referenceDigits(attrs, "height")) out += " height=\"" + *h + "\"";
            return out + ">";
        }
        return "<span class=\"img\">\u25A3 " +
               (alt.empty() ? std::string("image") : HTMLEscaping::escape(alt)) + "</span>";
    }
    if (name == "a") {
        const auto href = get("href");
        const auto url = href ? SafeURL::of(std::optional<std::string_view>(*href)) : std::nullopt;
        // A missing or refused link leaves a bare element, so the link text stays and its closing
        // tag still has a partner.
        return url ? "<a href=\"" + HTMLEscaping::escape(*url) + "\">" : "<a>";
    }
    if (name == "center") return "<div style=\"text-align:center\">";
    if (name == "details") return attrs.count("open") ? "<details open>" : "<details>";
    static const std::set<std::string> aligned = {"p",  "div", "h1", "h2", "h3",
                                                  "h4", "h5",  "h6", "th", "td"};
    // Elements outside the list lose whatever attributes they had.
    if (!aligned.count(name)) return "<" + name + ">";
    std::string out = "<" + name;
    if (auto align = get("align")) {
        const std::string lower = unicode::toUTF8(unicode::lowercased(unicode::fromUTF8(*align)));
        if (lower == "left" || lower == "center" || lower == "right")
            out += " style=\"text-align:" + lower + "\"";
    }
    // Sanitizer output is compared as text, so the order style, colspan, rowspan is part of the
    // rule.
    if (name == "th" || name == "td") {
        if (auto n = referenceDigits(attrs, "colspan")) out += " colspan=\"" + *n + "\"";
        if (auto n = referenceDigits(attrs, "rowspan")) out += " rowspan=\"" + *n + "\"";
    }
    return out + ">";
}

inline std::string referenceSanitize(std::string_view html, const ImageMap& images) {
    // The shortest match ends at the first "-->", and the flag lets it run across lines. An opener
    // that is never closed does not match and is later escaped as text.
    static const Regex commentRE(u"<!--.*?-->", UREGEX_DOTALL);
    static const std::set<std::string> allowed = {
        "b",     "strong", "i",   "em",      "u",       "s",          "del",   "ins",   "mark",
        "kbd",   "code",   "sub", "sup",     "small",   "br",         "hr",    "p",     "div",
        "span",  "a",      "img", "details", "summary", "h1",         "h2",    "h3",    "h4",
        "h5",    "h6",     "ul",  "ol",      "li",      "blockquote", "pre",   "table", "thead",
        "tbody", "tr",     "th",  "td",      "caption", "picture",    "center"};
    const std::u16string source = unicode::fromUTF8(html);
    std::u16string text;
    std::size_t p = 0;
    // Comments go before tags are looked for, so what stood around one is joined: "<b<!-- x -->>"
    // becomes "<b>" and counts as a tag.
    for (const auto& match : commentRE.allMatches(source)) {
        text += source.substr(p, match.range().location - p);
        p = match.range().location + match.range().length;
    }
    text += source.substr(p);

    std::string out;
    p = 0;
    for (const auto& match : referenceTagRE().allMatches(text)) {
        out += HTMLEscaping::escape(unicode::toUTF8(text.substr(p, match.range().location - p)));
        p = match.range().location + match.range().length;
        const std::string name = unicode::toUTF8(unicode::lowercased(groupText(text, match, 2)));
        const bool closing = !groupText(text, match, 1).empty();
        // Both the opening and the closing tag vanish without a trace, unlike other disallowed
        // tags, which are shown as escaped text.
        if (name == "source" || name == "track") continue;
        if (!allowed.count(name)) {
            out += HTMLEscaping::escape(unicode::toUTF8(groupText(text, match, 0)));
        } else if (closing) {
            // br, hr and img have no content, so a closing tag for one writes nothing. A closing
            // center becomes a closing div, to match what referenceOpenTag wrote.
            if (name != "br" && name != "hr" && name != "img")
                out += "</" + (name == "center" ? "div" : name) + ">";
        } else {
            out += referenceOpenTag(name, referenceAttributes(groupText(text, match, 3)), images);
        }
    }
    out += HTMLEscaping::escape(unicode::toUTF8(text.substr(p)));
    return out;
}

inline std::vector<std::string> referenceImageSources(std::string_view html) {
    const std::u16string text = unicode::fromUTF8(html);
    std::vector<std::string> sources;
    // Comments are not removed here, so an image inside one is listed as well. The sources keep
    // the order of the text, and repeated ones stay.
    for (const auto& match : referenceTagRE().allMatches(text)) {
        if (!groupText(text, match, 1).empty()) continue;
        if (unicode::lowercased(groupText(text, match, 2)) != u"img") continue;
        const auto attrs = referenceAttributes(groupText(text, match, 3));
        const auto src = attrs.find("src");
        if (src != attrs.end() && !src->second.empty()) sources.push_back(src->second);
    }
    return sources;
}

}  // namespace tolva::testing
