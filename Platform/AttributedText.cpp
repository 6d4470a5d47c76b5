/*
 * Keeps a UTF-16 string and one run list per attribute key in step, and records what was edited.
 * Edits clamp their range first, then change the string or the lists, and finally widen the edit
 * record. Reads go the other way, intersecting or cutting the keys' runs to find stretches where
 * no key changes. The line functions depend only on the string passed to them.
 */
#include "Platform/AttributedText.hpp"

#include <algorithm>

namespace tolva {

namespace {

bool isTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// The start of the line that holds `index` (index <= size). The LF of a CR LF belongs to the
// line that the CR ends.
std::size_t lineStart(std::u16string_view text, std::size_t index) {
    std::size_t j = index;
    // Without this step the scan would stop at once on the CR. In "a\r\nb", index 2 moves to 1 and
    // the scan reaches 0.
    if (j > 0 && j < text.size() && text[j] == u'\n' && text[j - 1] == u'\r') --j;
    while (j > 0 && !isTerminator(text[j - 1])) --j;
    return j;
}

// The end and contents end of the line that holds `index` (index <= size).
void lineEnd(std::u16string_view text, std::size_t index, LineBounds& bounds) {
    const std::size_t n = text.size();
    // At the end of the text there is no terminator to step over, so both ends are the text's
    // length. For "a\n" and index 2 this describes the empty last line.
    if (index >= n) {
        bounds.end = bounds.contentsEnd = n;
        return;
    }
    // Starting on the LF half of a pair, the contents end before the CR, one unit behind `index`.
    if (text[index] == u'\n' && index > 0 && text[index - 1] == u'\r') {
        bounds.contentsEnd = index - 1;
        bounds.end = index + 1;
        return;
    }
    std::size_t t = index;
    while (t < n && !isTerminator(text[t])) ++t;
    bounds.contentsEnd = t;
    if (t == n) {
        bounds.end = n;
    } else {
        // CR LF is passed as one terminator: in "a\r\nb" from index 0, the contents end at 1 and
        // the line at 3.
        bounds.end = t + 1 + (text[t] == u'\r' && t + 1 < n && text[t + 1] == u'\n' ? 1 : 0);
    }
}

}  // namespace

// Every key gets a list spanning the whole text, with no value where `attributes` lacks the key.
// Construction is not recorded as an edit.
AttributedText::AttributedText(std::u16string text, const TextAttributes& attributes)
    : text_(std::move(text)) {
    std::apply(
        [&](const auto&... keys) {
            ((std::get<std::decay_t<decltype(keys)>::index>(runs_) =
                  AttributeRuns<typename std::decay_t<decltype(keys)>::Value>(text_.size(),
                                                                              keys.of(attributes))),
             ...);
        },
        key::all);
}

// The length is compared with what remains after the location, so a huge length cannot overflow a
// sum. In a text of 5 units, {3, 10} becomes {3, 2} and {9, 4} becomes {5, 0}.
TextRange AttributedText::clamp(TextRange range) const {
    const std::size_t location = std::min(range.location, text_.size());
    return TextRange{location, std::min(range.length, text_.size() - location)};
}

void AttributedText::replace(TextRange range, std::u16string_view text) {
    // Clamped before the string changes, because the run lists and the edit record both need the
    // range in old coordinates. Every list takes the same replacement, so its length stays equal
    // to the string's.
    const TextRange r = clamp(range);
    text_.replace(r.location, r.length, text);
    std::apply([&](auto&... lists) { (lists.replace(r.location, r.end(), text.size()), ...); },
               runs_);
    noteCharacters(r.location, r.end(), text.size());
}

void AttributedText::replace(TextRange range, std::u16string_view text,
                             const TextAttributes& attributes) {
    const TextRange r = clamp(range);
    replace(r, text);
    // The first step lets the new text inherit its neighbours' values; this one overwrites them
    // all. With empty text it does nothing.
    setAttributes(attributes, TextRange{r.location, text.size()});
}

void AttributedText::addAttributes(const TextAttributes& attributes, TextRange range) {
    const TextRange r = clamp(range);
    if (r.length == 0) return;
    // Keys that `attributes` lacks are skipped here, whereas setAttributes assigns their missing
    // value and so clears them.
    std::apply(
        [&](const auto&... keys) {
            ((keys.of(attributes) ? std::get<std::decay_t<decltype(keys)>::index>(runs_).assign(
                                        r.location, r.end(), keys.of(attributes))
                                  : void()),
             ...);
        },
        key::all);
    noteAttributes(r);
}

void AttributedText::setAttributes(const TextAttributes& attributes, TextRange range) {
    const TextRange r = clamp(range);
    if (r.length == 0) return;
    std::apply(
        [&](const auto&... keys) {
            (std::get<std::decay_t<decltype(keys)>::index>(runs_).assign(r.location, r.end(),
                                                                         keys.of(attributes)),
             ...);
        },
        key::all);
    noteAttributes(r);
}

TextAttributes AttributedText::attributes(std::size_t index, TextRange* effectiveRange) const {
    TextAttributes out;
    std::size_t lo = 0;
    std::size_t hi = text_.size();
    if (index >= text_.size()) {
        if (effectiveRange) *effectiveRange = TextRange{text_.size(), 0};
        return out;
    }
    std::apply(
        [&](const auto&... keys) {
            auto one = [&](const auto& k) {
                TextRange run;
                // Each key narrows the range to the overlap of the runs seen so far: runs [0, 6)
                // and [4, 9) around index 5 leave [4, 6).
                k.of(out) = std::get<std::decay_t<decltype(k)>::index>(runs_).valueAt(index, &run);
                lo = std::max(lo, run.location);
                hi = std::min(hi, run.end());
            };
            (one(keys), ...);
        },
        key::all);
    if (effectiveRange) *effectiveRange = TextRange{lo, hi - lo};
    return out;
}

std::vector<std::pair<TextRange, TextAttributes>> AttributedText::attributeRuns(
    TextRange range) const {
    std::vector<std::pair<TextRange, TextAttributes>> out;
    const TextRange r = clamp(range);
    if (r.length == 0) return out;
    std::vector<std::size_t> cuts{r.location, r.end()};
    std::apply(
        [&](const auto&... lists) {
            auto one = [&](const auto& list) {
                // The run holding the range's start begins at or before it, and that start is
                // already a cut, so the search begins one run later.
                for (std::size_t i = list.runIndex(r.location) + 1; i < list.runs().size(); ++i) {
                    if (list.runs()[i].start >= r.end()) break;
                    cuts.push_back(list.runs()[i].start);
                }
            };
            (one(lists), ...);
        },
        runs_);
    std::sort(cuts.begin(), cuts.end());
    // Two keys changing at the same place give the same cut twice, which would produce an empty
    // stretch. Changes at 4, 4 and 6 within [2, 9) leave cuts 2, 4, 6, 9 and so three stretches.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        out.emplace_back(TextRange{cuts[i], cuts[i + 1] - cuts[i]}, attributes(cuts[i]));
    }
    return out;
}

LineBounds AttributedText::lineBounds(std::u16string_view text, TextRange range) {
    const std::size_t location = std::min(range.location, text.size());
    const std::size_t length = std::min(range.length, text.size() - location);
    LineBounds bounds;
    bounds.start = lineStart(text, location);
    // Asks about the last character, not the position after it. For {0, 2} in "a\nb" that is the
    // LF at 1, so the second line stays out.
    lineEnd(text, length ? location + length - 1 : location, bounds);
    return bounds;
}

TextRange AttributedText::lineRange(std::u16string_view text, TextRange range) {
    const LineBounds bounds = lineBounds(text, range);
    return TextRange{bounds.start, bounds.end - bounds.start};
}

void AttributedText::noteAttributes(TextRange range) {
    if (edits_) {
        // Attribute changes move no text, so the earlier range is still in current coordinates,
        // and the length change and character flag stay as they were.
        edits_->range = edits_->range.united(range);
    } else {
        edits_ = Edits{range, 0, false};
    }
}

// `lo` and `hi` are positions before the replacement, while the recorded range must fit the text
// after it.
void AttributedText::noteCharacters(std::size_t lo, std::size_t hi, std::size_t inserted) {
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(hi - lo);
    const TextRange now{lo, inserted};
    if (!edits_) {
        edits_ = Edits{now, delta, true};
        return;
    }
    // Carry the earlier edited range into the new text, then take in the replacement.
    auto map = [&](std::size_t p, bool isEnd) -> std::size_t {
        // Positions up to `lo` stay, those from `hi` on shift, and those strictly between snap
        // outwards to the edges of the inserted text. With [5, 12) recorded, replacing [3, 8) by 2
        // units maps it to [3, 9).
        if (p <= lo) return p;
        if (p >= hi) return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + delta);
        return isEnd ? lo + inserted : lo;
    };
    const std::size_t start = map(edits_->range.location, false);
    const std::size_t end = std::max(start, map(edits_->range.end(), true));
    edits_->range = TextRange{start, end - start}.united(now);
    // Length changes add up across edits, so an insertion and a deletion of equal size cancel to 0
    // while the range and flag still report them.
    edits_->changeInLength += delta;
    edits_->characters = true;
}

}  // namespace tolva
