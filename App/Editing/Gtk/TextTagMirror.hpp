#pragma once

#include <gtkmm/textbuffer.h>
#include <gtkmm/texttag.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "App/Editing/CodePointOffsets.hpp"
#include "Platform/AttributeRuns.hpp"
#include "Platform/AttributedText.hpp"

namespace tolva {

// Mirrors an AttributedText (the truth) onto a Gtk::TextBuffer as tags. Every distinct set of
// visible attribute values becomes one tag, made on first use and reused; the editor's own
// keys that draw nothing (`mdMarker`, `mdDeco`, `mdLink`) are left out of a tag, `mdHidden`
// becomes `invisible`. The mirror remembers which tag each stretch of the buffer carries, so
// an update touches the buffer only where a tag actually changes.
//
// The buffer's text must be the model's text. Whoever changes the buffer's characters tells
// the mirror with `noteReplaced` (from the buffer's insert and delete signals), changes the
// model the same way, and then calls `update`. The mirror also refuses any attempt from
// outside (a paste or drop of tagged text) to put one of its tags on the buffer.
//
// Positions are UTF-16 units of the model; the buffer counts code points. Conversions go
// through a table of the characters outside the Basic Multilingual Plane, never a walk over
// the text.
class TextTagMirror {
  public:
    explicit TextTagMirror(Glib::RefPtr<Gtk::TextBuffer> buffer);
    ~TextTagMirror();
    TextTagMirror(const TextTagMirror&) = delete;
    TextTagMirror& operator=(const TextTagMirror&) = delete;

    const Glib::RefPtr<Gtk::TextBuffer>& buffer() const { return buffer_; }

    // Replaces the buffer's text with the model's (outside the undo history) and, unless
    // `tag` is false, tags it all; clears the model's edits. Untagged, the caller tags the
    // whole text with `update(text, range)` before anything else.
    void load(AttributedText& text, bool tag = true);

    // The buffer's characters in `range` (UTF-16 units of the text before) are being
    // replaced by `inserted`, or just were: keeps the offset table and the tag record in step.
    // GTK gives inserted characters the tags that span the place they go; the mirror
    // records them as unknown and clears them at the next update.
    void noteReplaced(TextRange range, std::u16string_view inserted);

    // Re-tags what the model reports as edited since its last `clearEdits()`, and clears its
    // edits.
    void update(AttributedText& text);
    // Re-tags `range` from the model, touching only the stretches whose tag changes.
    void update(const AttributedText& text, TextRange range);

    // Drops every tag and tags the whole text afresh, so tags no longer in use (after a
    // change of palette or fonts) are not kept. Clears the model's edits.
    void retagAll(AttributedText& text);

    // The text view's own left and right margins (its text column). A tag that sets a
    // paragraph indent replaces the view's margin in GTK, so such tags carry the margin plus
    // their indent; setting new margins updates those few tags, not the buffer.
    void setMargins(int left, int right);

    // Offsets: model (UTF-16) to buffer (code points) and back.
    int bufferOffset(std::size_t utf16) const;
    std::size_t textOffset(int bufferOffset) const;
    Gtk::TextIter iterAt(std::size_t utf16) const;
    std::size_t offsetOf(const Gtk::TextIter& iter) const;

    // The number of tags the mirror has made (its tags in the buffer's table).
    std::size_t tagCount() const { return tags_.size(); }
    // The attributes a tag of this mirror stands for; null for any other tag.
    const TextAttributes* attributesOf(GtkTextTag* tag) const;
    // The attributes of the model that a tag shows (the keys that draw nothing removed).
    static TextAttributes visible(const TextAttributes& attributes);

    // The UTF-8 form of a model text as the buffer holds it: one buffer character per model
    // character (an unpaired surrogate and U+0000, which GTK refuses, become U+FFFD).
    static std::string bufferText(std::u16string_view text);

  private:
    struct Hash {
        std::size_t operator()(const TextAttributes& attributes) const;
    };
    using TagId = std::uint32_t;

    std::optional<TagId> idFor(const TextAttributes& attributes);
    void applyMargins(GtkTextTag* tag, const TextAttributes& attributes) const;
    static constexpr TagId unknown = ~TagId{0};
    void applyTag(std::optional<TagId> id, std::optional<TagId> old, std::size_t lo,
                  std::size_t hi);
    void clearInherited(std::size_t lo, std::size_t hi);
    static void onApplyTag(GtkTextBuffer* buffer, GtkTextTag* tag, GtkTextIter*, GtkTextIter*,
                           gpointer self);

    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    CodePointOffsets offsets_;
    AttributeRuns<TagId> shadow_;  // the tag on each stretch of the buffer, in UTF-16 units
    std::unordered_map<TextAttributes, TagId, Hash> ids_;
    std::vector<Glib::RefPtr<Gtk::TextTag>> tags_;
    std::vector<TextAttributes> attributes_;  // per tag id
    int leftMargin_ = 0;
    int rightMargin_ = 0;
    gulong applyHandler_ = 0;
    bool applying_ = false;
};

}  // namespace tolva
