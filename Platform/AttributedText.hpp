#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/AttributeRuns.hpp"
#include "Platform/TextAttributes.hpp"
#include "Platform/TextRange.hpp"

namespace tolva {

// One stretch of a key's values: its range and its value (none where the key is absent).
template <class V>
struct AttributeRun {
    TextRange range;
    std::optional<V> value;
};

// The start, end and contents end of one or more whole lines.
struct LineBounds {
    std::size_t start = 0;
    std::size_t end = 0;          // after the last line's terminator
    std::size_t contentsEnd = 0;  // before the last line's terminator
    friend bool operator==(const LineBounds&, const LineBounds&) = default;
};

// UTF-16 text with attributes held as runs per key (see TextAttributes for the keys). Every
// position and length counts UTF-16 code units. Ranges handed in are clamped to the text.
//
// The text also remembers what was edited since `clearEdits()`: the union of the changed
// ranges (in the current text) and the change in length, so a view can mirror only that.
class AttributedText {
  public:
    AttributedText() = default;
    explicit AttributedText(std::u16string text, const TextAttributes& attributes = {});

    const std::u16string& string() const { return text_; }
    std::size_t length() const { return text_.size(); }

    // Replaces the characters in `range` with `text`. Plain inserted text takes the attributes
    // of the first replaced character, or at an insertion point those of the character before
    // it, or at the very start those of the character after it.
    void replace(TextRange range, std::u16string_view text);
    // Replaces the characters in `range` with `text` carrying exactly `attributes`.
    void replace(TextRange range, std::u16string_view text, const TextAttributes& attributes);

    // Sets one key over a range, keeping the other keys.
    template <class Key>
    void add(const Key& key, const typename Key::Value& value, TextRange range) {
        (void)key;
        const TextRange r = clamp(range);
        if (r.length == 0) return;
        std::get<Key::index>(runs_).assign(r.location, r.end(), value);
        noteAttributes(r);
    }
    // Removes one key over a range.
    template <class Key>
    void remove(const Key& key, TextRange range) {
        (void)key;
        const TextRange r = clamp(range);
        if (r.length == 0) return;
        std::get<Key::index>(runs_).assign(r.location, r.end(), std::nullopt);
        noteAttributes(r);
    }
    // Sets the keys that `attributes` holds over a range, keeping the others.
    void addAttributes(const TextAttributes& attributes, TextRange range);
    // Gives a range exactly `attributes`: every key they do not hold is removed.
    void setAttributes(const TextAttributes& attributes, TextRange range);

    // The key's value at `index` (none at or past the end) and, when asked, the longest range
    // around it with that same value.
    template <class Key>
    const std::optional<typename Key::Value>& value(const Key& key, std::size_t index,
                                                    TextRange* effectiveRange = nullptr) const {
        (void)key;
        return std::get<Key::index>(runs_).valueAt(index, effectiveRange);
    }
    // Every key at `index`, and the longest range around it over which none of them changes.
    TextAttributes attributes(std::size_t index, TextRange* effectiveRange = nullptr) const;

    // The runs of one key within a range, in order, each cut to the range; equal neighbours
    // are always one run.
    template <class Key>
    std::vector<AttributeRun<typename Key::Value>> runs(const Key& key, TextRange range) const {
        (void)key;
        std::vector<AttributeRun<typename Key::Value>> out;
        const TextRange r = clamp(range);
        if (r.length == 0) return out;
        const auto& list = std::get<Key::index>(runs_);
        for (std::size_t i = list.runIndex(r.location); i < list.runs().size(); ++i) {
            const std::size_t start = std::max(list.runs()[i].start, r.location);
            if (start >= r.end()) break;
            const std::size_t end = std::min(list.runEnd(i), r.end());
            out.push_back({TextRange{start, end - start}, list.runs()[i].value});
        }
        return out;
    }
    // The stretches within a range over which no key changes, with their attributes.
    std::vector<std::pair<TextRange, TextAttributes>> attributeRuns(TextRange range) const;

    // Line rules of the platform: a line ends at LF, CR, CR LF (one terminator), U+0085, U+2028
    // or U+2029. The bounds of the lines that hold a range: the line of its start through the
    // line of its last character (for an empty range, the line of its location).
    static LineBounds lineBounds(std::u16string_view text, TextRange range);
    static TextRange lineRange(std::u16string_view text, TextRange range);
    TextRange lineRange(TextRange range) const { return lineRange(text_, range); }

    // What changed since the last `clearEdits()`: none when nothing did.
    struct Edits {
        TextRange range;  // in the current text
        std::ptrdiff_t changeInLength = 0;
        bool characters = false;  // characters were replaced (else only attributes changed)
    };
    const std::optional<Edits>& edits() const { return edits_; }
    void clearEdits() { edits_.reset(); }

    TextRange clamp(TextRange range) const;

  private:
    template <std::size_t... I>
    static auto makeRuns(std::index_sequence<I...>) -> std::tuple<
        AttributeRuns<typename std::tuple_element_t<I, decltype(key::all)>::Value>...>;
    using Runs = decltype(makeRuns(std::make_index_sequence<key::count>()));

    void noteAttributes(TextRange range);
    void noteCharacters(std::size_t lo, std::size_t hi, std::size_t inserted);

    std::u16string text_;
    Runs runs_;
    std::optional<Edits> edits_;
};

}  // namespace tolva
