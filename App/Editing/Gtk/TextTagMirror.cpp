/*
 * Turns runs of text attributes into GTK text tags and keeps a buffer's tags in step with its
 * model by changing only the stretches that differ. A replacement first goes through noteReplaced,
 * which shifts the offset table and the tag record; update then compares each attribute run with
 * that record, gets a tag id from idFor and swaps tags in applyTag. An id is the index into both
 * tags_ and attributes_, and shadow_ and ids_ store the same ids, so retagAll resets all four
 * before numbering starts again. Buffer positions come from offsets_, which has to match the
 * buffer's text before a tag is applied.
 */
#include "App/Editing/Gtk/TextTagMirror.hpp"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "App/Editing/EditorAttributes.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

// Marks the tags a mirror made, so a tag from outside is told apart without a lookup.
constexpr const char* ownerKey = "tolva-tag-mirror";

void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void mixOptional(std::size_t& seed, const std::optional<T>& value) {
    // Presence goes in before the value, so an unset optional and one whose value hashes to 0
    // change the seed differently.
    mix(seed, value.has_value());
    if (value) mix(seed, std::hash<T>()(*value));
}

void mixColor(std::size_t& seed, const std::optional<Color>& color) {
    mix(seed, color.has_value());
    if (!color) return;
    for (double c : {color->red, color->green, color->blue, color->alpha}) {
        mix(seed, std::hash<double>()(c));
    }
}

GdkRGBA rgba(const Color& color) {
    return GdkRGBA{static_cast<float>(color.red), static_cast<float>(color.green),
                   static_cast<float>(color.blue), static_cast<float>(color.alpha)};
}

// Rounds to the nearest whole pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int pixels(double points) { return static_cast<int>(std::lround(points)); }

// Sets the tag's properties from one set of visible attributes. One point of the styling is
// one pixel: sizes are absolute.
void configure(GtkTextTag* tag, const TextAttributes& a) {
    GObject* object = G_OBJECT(tag);
    // Where a long word wraps, the text shows only its own characters: no hyphen added.
    g_object_set(object, "insert-hyphens", FALSE, nullptr);
    const bool oblique = a.obliqueness && *a.obliqueness != 0;
    // A font description carries its own style, so the slant goes into it here; the branch below
    // sets the style alone and leaves family, size and weight unset on the tag.
    if (a.font) {
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, a.font->family.c_str());
        pango_font_description_set_absolute_size(font, a.font->size * PANGO_SCALE);
        pango_font_description_set_weight(font, static_cast<PangoWeight>(a.font->weight));
        pango_font_description_set_style(font, oblique ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
        g_object_set(object, "font-desc", font, nullptr);
        pango_font_description_free(font);
    } else if (a.obliqueness) {
        g_object_set(object, "style", oblique ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL, nullptr);
    }
    if (a.foreground) {
        GdkRGBA c = rgba(*a.foreground);
        // Pango reads a foreground alpha of 0 as "not set" and draws opaque: the clear colour
        // of the bullets and task boxes becomes the faintest alpha it can tell from that.
        if (c.alpha == 0) c.alpha = 1.0f / 65535;
        g_object_set(object, "foreground-rgba", &c, nullptr);
    }
    if (a.background) {
        const GdkRGBA c = rgba(*a.background);
        g_object_set(object, "background-rgba", &c, nullptr);
    }
    if (a.paragraphStyle) {
        const ParagraphStyle& p = *a.paragraphStyle;
        if (p.lineHeightMultiple > 0) {
            g_object_set(object, "line-height", static_cast<float>(p.lineHeightMultiple), nullptr);
        }
        g_object_set(object, "pixels-above-lines", pixels(p.paragraphSpacingBefore),
                     "pixels-below-lines", pixels(p.paragraphSpacing), nullptr);
        if (p.firstLineHeadIndent != p.headIndent) {
            // With a first line at 0 and the others at 24 the indent is -24 and leftIndent gives
            // 0: the first row starts at the margin and the wrapped rows 24 pixels in. With 20 and
            // 0 the indent is 20 and only the first row moves.
            g_object_set(object, "indent", pixels(p.firstLineHeadIndent - p.headIndent), nullptr);
        }
        // The margins themselves are set with the view's (applyMargins).
    }
    if (a.underlineStyle) {
        g_object_set(object, "underline",
                     *a.underlineStyle ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE, nullptr);
    }
    if (a.underlineColor) {
        const GdkRGBA c = rgba(*a.underlineColor);
        g_object_set(object, "underline-rgba", &c, nullptr);
    }
    if (a.strikethroughStyle) {
        g_object_set(object, "strikethrough", *a.strikethroughStyle != 0 ? TRUE : FALSE, nullptr);
    }
    if (a.ligature && *a.ligature == 0) {
        g_object_set(object, "font-features", "liga 0, clig 0, calt 0", nullptr);
    }
    if (const auto& hidden = key::mdHidden.of(a); hidden && *hidden)
        g_object_set(object, "invisible", TRUE, nullptr);
}

// When both indents are 0 the tag gets no left margin of its own and follows the view's.
bool setsLeft(const TextAttributes& a) {
    return a.paragraphStyle &&
           (a.paragraphStyle->headIndent != 0 || a.paragraphStyle->firstLineHeadIndent != 0);
}

// The left margin of an indented paragraph. Pango indents the first line by a positive indent
// and, for a negative one, every line but the first: the margin is where the less indented of
// the two lines starts.
int leftIndent(const ParagraphStyle& p) {
    return pixels(std::min(p.firstLineHeadIndent, p.headIndent));
}
// A tail indent below zero is a distance from the trailing edge; a positive one (a fixed line
// width) has no counterpart in a text view and is left out.
bool setsRight(const TextAttributes& a) {
    return a.paragraphStyle && a.paragraphStyle->tailIndent < 0;
}

}  // namespace

void TextTagMirror::applyMargins(GtkTextTag* tag, const TextAttributes& a) const {
    if (setsLeft(a)) {
        g_object_set(tag, "left-margin", leftMargin_ + leftIndent(*a.paragraphStyle), nullptr);
    }
    if (setsRight(a)) {
        // The sign is turned round before rounding: a tail indent of -16 with a view margin of 40
        // gives a right margin of 56.
        g_object_set(tag, "right-margin", rightMargin_ + pixels(-a.paragraphStyle->tailIndent),
                     nullptr);
    }
}

void TextTagMirror::setMargins(int left, int right) {
    if (left == leftMargin_ && right == rightMargin_) return;
    leftMargin_ = left;
    rightMargin_ = right;
    for (std::size_t i = 0; i < tags_.size(); ++i) applyMargins(tags_[i]->gobj(), attributes_[i]);
}

// Goes over the fields that visible() keeps. The font's name and monospacing are left out, as
// visible() has blanked them in a key; leaving a field out costs only collisions, because the map
// still compares whole keys.
std::size_t TextTagMirror::Hash::operator()(const TextAttributes& a) const {
    std::size_t seed = 0;
    mix(seed, a.font.has_value());
    if (a.font) {
        mix(seed, std::hash<std::string>()(a.font->family));
        mix(seed, std::hash<double>()(a.font->size));
        mix(seed, std::hash<int>()(a.font->weight));
    }
    mixColor(seed, a.foreground);
    mixColor(seed, a.background);
    mix(seed, a.paragraphStyle.has_value());
    if (a.paragraphStyle) {
        const ParagraphStyle& p = *a.paragraphStyle;
        for (double v : {p.lineHeightMultiple, p.paragraphSpacingBefore, p.paragraphSpacing,
                         p.firstLineHeadIndent, p.headIndent, p.tailIndent}) {
            mix(seed, std::hash<double>()(v));
        }
    }
    mixOptional(seed, a.underlineStyle);
    mixColor(seed, a.underlineColor);
    mixOptional(seed, a.strikethroughStyle);
    mixOptional(seed, a.obliqueness);
    mixOptional(seed, a.ligature);
    for (const auto& flag : a.flags) mixOptional(seed, flag);
    for (const auto& text : a.texts) mixOptional(seed, text);
    return seed;
}

TextTagMirror::TextTagMirror(Glib::RefPtr<Gtk::TextBuffer> buffer) : buffer_(std::move(buffer)) {
    // Handlers connected this way run before the signal's default handler, which does the tagging,
    // so onApplyTag can still stop it. The raw pointer to this is why the destructor disconnects.
    applyHandler_ = g_signal_connect(buffer_->gobj(), "apply-tag", G_CALLBACK(&onApplyTag), this);
}

TextTagMirror::~TextTagMirror() {
    // The handler goes first, as it holds this. Taking a tag out of the table also takes it off
    // the buffer's text.
    g_signal_handler_disconnect(buffer_->gobj(), applyHandler_);
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer_->gobj());
    for (const auto& tag : tags_) gtk_text_tag_table_remove(table, tag->gobj());
}

void TextTagMirror::onApplyTag(GtkTextBuffer* buffer, GtkTextTag* tag, GtkTextIter*, GtkTextIter*,
                               gpointer self) {
    auto* mirror = static_cast<TextTagMirror*>(self);
    // Let through are the mirror's own calls, during which applying_ is set, and tags with another
    // owner or none.
    if (!mirror->applying_ && g_object_get_data(G_OBJECT(tag), ownerKey) == mirror) {
        g_signal_stop_emission_by_name(buffer, "apply-tag");
    }
}

std::string TextTagMirror::bufferText(std::u16string_view text) {
    std::string utf8 = unicode::toUTF8(text);
    // In UTF-8 a zero byte occurs only as U+0000 itself, so a byte search is enough, and text
    // without one returns at once.
    if (utf8.find('\0') == std::string::npos) return utf8;
    std::string out;
    out.reserve(utf8.size() + 8);
    for (char c : utf8) {
        if (c == '\0') {
            out += "\xEF\xBF\xBD";
        } else {
            out += c;
        }
    }
    return out;
}

TextAttributes TextTagMirror::visible(const TextAttributes& attributes) {
    TextAttributes out = attributes;
    key::mdMarker.of(out).reset();
    key::mdDeco.of(out).reset();
    key::mdLink.of(out).reset();
    // A hidden flag of false draws like an unset one; folding the two gives them one key and thus
    // one tag.
    if (auto& hidden = key::mdHidden.of(out); hidden && !*hidden) hidden.reset();
    // The face's name and monospacing only select the family, which the tag already names.
    if (out.font) {
        out.font->name.clear();
        out.font->monospaced = false;
    }
    return out;
}

// The owner mark answers for foreign tags without a search. The pointer leads into attributes_, so
// it holds only until idFor adds a tag or retagAll clears them.
const TextAttributes* TextTagMirror::attributesOf(GtkTextTag* tag) const {
    if (g_object_get_data(G_OBJECT(tag), ownerKey) != this) return nullptr;
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        if (tags_[i]->gobj() == tag) return &attributes_[i];
    }
    return nullptr;
}

std::optional<TextTagMirror::TagId> TextTagMirror::idFor(const TextAttributes& attributes) {
    TextAttributes key = visible(attributes);
    // Attributes with nothing to draw get no tag, and an empty id stands for bare text.
    if (key == TextAttributes{}) return std::nullopt;
    if (auto it = ids_.find(key); it != ids_.end()) return it->second;
    Glib::RefPtr<Gtk::TextTag> tag = Gtk::TextTag::create();
    configure(tag->gobj(), key);
    applyMargins(tag->gobj(), key);
    // The mark is set before the tag is first applied, since onApplyTag and clearInherited know
    // the mirror's tags by it.
    g_object_set_data(G_OBJECT(tag->gobj()), ownerKey, this);
    buffer_->get_tag_table()->add(tag);
    // The id is the index the tag is about to take, so tags_ and attributes_ must grow together.
    // The key is copied into attributes_ before it is moved into ids_.
    const TagId id = static_cast<TagId>(tags_.size());
    tags_.push_back(std::move(tag));
    attributes_.push_back(key);
    ids_.emplace(std::move(key), id);
    return id;
}

void TextTagMirror::load(AttributedText& text, bool tag) {
    const std::string utf8 = bufferText(text.string());
    buffer_->begin_irreversible_action();
    buffer_->set_text(utf8);
    buffer_->end_irreversible_action();
    // Both records start afresh from the new text, whatever was noted while set_text ran. They
    // come before update, which needs the offsets to place its iterators.
    offsets_.reset(text.string());
    shadow_ = AttributeRuns<TagId>(text.length());
    if (tag) update(text, TextRange{0, text.length()});
    text.clearEdits();
}

void TextTagMirror::noteReplaced(TextRange range, std::u16string_view inserted) {
    offsets_.replace(range, inserted);
    // Replacing units 5 to 8 with two new ones leaves the record one unit shorter, with 5 to 7
    // marked unknown. The bounds are cut to the record's length first.
    const std::size_t lo = std::min(range.location, shadow_.length());
    const std::size_t hi = std::min(range.end(), shadow_.length());
    shadow_.replace(lo, hi, inserted.size());
    shadow_.assign(lo, lo + inserted.size(), unknown);
}

void TextTagMirror::update(AttributedText& text) {
    if (const auto& edits = text.edits()) update(text, edits->range);
    text.clearEdits();
}

void TextTagMirror::update(const AttributedText& text, TextRange range) {
    const TextRange r = text.clamp(range);
    if (r.length == 0) return;
    for (const auto& [run, attributes] : text.attributeRuns(r)) {
        const std::optional<TagId> id = idFor(attributes);
        // Walk what the buffer carries over the run and change only what differs.
        std::size_t i = shadow_.runIndex(run.location);
        // Each step covers the overlap of one recorded run and the model's run. If the model has
        // tag 2 on 0 to 10 and the record has tag 2 on 0 to 4 and tag 1 on 4 to 10, the first step
        // does nothing and the second swaps tags on 4 to 10.
        std::size_t at = run.location;
        while (at < run.end() && i < shadow_.runs().size()) {
            const std::size_t end = std::min(shadow_.runEnd(i), run.end());
            std::optional<TagId> old = shadow_.runs()[i].value;
            // The unknown marker is no index into tags_, so it has to become "no tag" before
            // applyTag sees it.
            if (old == unknown) {
                clearInherited(at, end);
                old.reset();
            }
            if (old != id) applyTag(id, old, at, end);
            at = end;
            ++i;
        }
        // The record is written after the walk: changing its runs inside the loop could leave i
        // pointing at another run.
        shadow_.assign(run.location, run.end(), id);
    }
}

void TextTagMirror::applyTag(std::optional<TagId> id, std::optional<TagId> old, std::size_t lo,
                             std::size_t hi) {
    Gtk::TextIter start = iterAt(lo);
    Gtk::TextIter end = iterAt(hi);
    // applying_ is raised because onApplyTag would otherwise block the mirror's own call. The old
    // tag comes off before the new one goes on, so the two do not overlap.
    applying_ = true;
    if (old) buffer_->remove_tag(tags_[*old], start, end);
    if (id) buffer_->apply_tag(tags_[*id], start, end);
    applying_ = false;
}

// Removes this mirror's tags from characters GTK inserted: those are the tags present at the
// stretch's start or at any toggle inside it.
void TextTagMirror::clearInherited(std::size_t lo, std::size_t hi) {
    Gtk::TextIter at = iterAt(lo);
    const Gtk::TextIter end = iterAt(hi);
    // Tags are gathered first and removed afterwards, since removal changes the toggles this walk
    // steps along.
    std::vector<GtkTextTag*> found;
    while (at < end) {
        GSList* tags = gtk_text_iter_get_tags(at.gobj());
        for (GSList* t = tags; t; t = t->next) {
            auto* tag = GTK_TEXT_TAG(t->data);
            if (g_object_get_data(G_OBJECT(tag), ownerKey) == this &&
                std::find(found.begin(), found.end(), tag) == found.end()) {
                found.push_back(tag);
            }
        }
        g_slist_free(tags);
        if (!at.forward_to_tag_toggle(Glib::RefPtr<Gtk::TextTag>())) break;
    }
    for (GtkTextTag* tag : found) {
        gtk_text_buffer_remove_tag(buffer_->gobj(), tag, iterAt(lo).gobj(), iterAt(hi).gobj());
    }
}

void TextTagMirror::retagAll(AttributedText& text) {
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer_->gobj());
    // Removal from the table strips the tags from the text, so an empty record is right
    // afterwards. Ids start again from 0, which is why the old record may not outlive the lists.
    for (const auto& tag : tags_) gtk_text_tag_table_remove(table, tag->gobj());
    tags_.clear();
    attributes_.clear();
    ids_.clear();
    shadow_ = AttributeRuns<TagId>(text.length());
    update(text, TextRange{0, text.length()});
    text.clearEdits();
}

// A character outside the Basic Multilingual Plane takes two units but one buffer position: after
// one letter and one such character, unit 3 is offset 2.
int TextTagMirror::bufferOffset(std::size_t utf16) const {
    return static_cast<int>(offsets_.toCodePoints(utf16));
}

std::size_t TextTagMirror::textOffset(int bufferOffset) const {
    // A negative offset would become a huge unsigned number in the cast, so it counts as 0.
    return offsets_.toUTF16(static_cast<std::size_t>(std::max(bufferOffset, 0)));
}

Gtk::TextIter TextTagMirror::iterAt(std::size_t utf16) const {
    return buffer_->get_iter_at_offset(bufferOffset(utf16));
}

std::size_t TextTagMirror::offsetOf(const Gtk::TextIter& iter) const {
    return textOffset(iter.get_offset());
}

}  // namespace tolva
