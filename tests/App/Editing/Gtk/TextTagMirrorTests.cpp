// The tag mirror on a real text buffer: tags agree with the model after loads, attribute
// changes and edits; only changed stretches are re-tagged; one tag per visible attribute set.
#include <gtest/gtest.h>
#include <gtkmm/init.h>

#include <cstdio>

#include "App/Editing/EditorAttributes.hpp"
#include "App/Editing/Gtk/TextTagMirror.hpp"
#include "Platform/Unicode.hpp"
#include "TagCheck.hpp"
#include "tests/Support/DisplayTestMain.hpp"

using namespace tolva;

namespace {

TextAttributes plain() {
    TextAttributes a;
    a.font = FontDescription{"Sans", "", 16, 400, false};
    a.foreground = Color::fromHex("#202020");
    a.paragraphStyle = ParagraphStyle{1.22, 0, 2, 0, 0, 0};
    return a;
}

// Counts the tag changes the buffer sees.
struct TagEvents {
    explicit TagEvents(const Glib::RefPtr<Gtk::TextBuffer>& buffer) {
        buffer->signal_apply_tag().connect(
            [this](const auto&, const auto&, const auto&) { ++applied; }, true);
        buffer->signal_remove_tag().connect(
            [this](const auto&, const auto&, const auto&) { ++removed; }, true);
    }
    int applied = 0;
    int removed = 0;
};

// "# Head 😀\n**bold** [link](u) [other](v)\n": markers, a heading, two links.
AttributedText sample() {
    AttributedText text(u"# Head \U0001F600\n**bold** [link](u) [other](v)\n", plain());
    TextAttributes marker = plain();
    marker.foreground = Color::fromHex("#888888");
    key::mdMarker.of(marker) = true;
    text.addAttributes(marker, TextRange{0, 2});
    TextAttributes heading = plain();
    heading.font->size = 28;
    heading.font->weight = 700;
    text.addAttributes(heading, TextRange{2, 8});
    text.addAttributes(marker, TextRange{11, 2});
    text.addAttributes(marker, TextRange{17, 2});
    text.add(key::mdHidden, true, TextRange{11, 2});
    text.add(key::mdLink, std::string("u"), TextRange{21, 4});
    text.add(key::mdLink, std::string("v"), TextRange{31, 5});
    return text;
}

TEST(TextTagMirror, LoadTagsEveryRunWithOneTagPerVisibleSet) {
    auto buffer = Gtk::TextBuffer::create();
    TextTagMirror mirror(buffer);
    AttributedText text = sample();
    mirror.load(text);
    EXPECT_TRUE(tagcheck::buffersAgree(mirror, text));
    EXPECT_FALSE(text.edits());
    // plain, visible marker, hidden marker, heading; the two links differ only in `mdLink`,
    // which draws nothing, so they share the plain tag.
    EXPECT_EQ(mirror.tagCount(), 4u);
    EXPECT_EQ(buffer->get_tag_table()->get_size(), 4);
    // Loading is not undoable.
    EXPECT_FALSE(buffer->get_can_undo());
}

TEST(TextTagMirror, UpdateTouchesOnlyWhatChanged) {
    auto buffer = Gtk::TextBuffer::create();
    TextTagMirror mirror(buffer);
    AttributedText text = sample();
    mirror.load(text);
    TagEvents events(buffer);

    // The same attributes written again: the model reports an edit, the buffer sees nothing.
    text.setAttributes(text.attributes(14), TextRange{13, 4});
    ASSERT_TRUE(text.edits());
    mirror.update(text);
    EXPECT_EQ(events.applied + events.removed, 0);
    EXPECT_FALSE(text.edits());

    // Hiding the visible "# ": one removal and one application over that stretch.
    text.add(key::mdHidden, true, TextRange{0, 2});
    mirror.update(text);
    EXPECT_EQ(events.removed, 1);
    EXPECT_EQ(events.applied, 1);
    EXPECT_TRUE(tagcheck::buffersAgree(mirror, text));
    EXPECT_EQ(mirror.tagCount(), 4u);  // the hidden marker's tag is reused
}

TEST(TextTagMirror, BufferEditsAfterPairsKeepOffsetsAndTags) {
    auto buffer = Gtk::TextBuffer::create();
    TextTagMirror mirror(buffer);
    AttributedText text = sample();
    mirror.load(text);

    struct Edit {
        TextRange range;
        std::u16string text;
    } edits[] = {
        {{9, 0}, u"\U0001D4B3!"},  // after the emoji at the end of the heading
        {{0, 2}, u""},             // the heading's marker deleted
        {{4, 3}, u"\r\nx\u0301"},  // the space and the emoji replaced
        {{text.length() - 1, 1}, u"\U0001F600\U0001F600"},
    };
    for (const Edit& e : edits) {
        // As the view does it: the buffer is changed, the mirror told, the model changed the
        // same way, and then the mirror updated.
        const std::size_t lo = e.range.location;
        Gtk::TextIter start = mirror.iterAt(lo);
        Gtk::TextIter end = mirror.iterAt(e.range.end());
        mirror.noteReplaced(e.range, e.text);
        Gtk::TextIter at = buffer->erase(start, end);
        buffer->insert(at, unicode::toUTF8(e.text));
        text.replace(e.range, e.text);
        mirror.update(text);
        ASSERT_TRUE(tagcheck::buffersAgree(mirror, text)) << unicode::toUTF8(e.text);
    }
}

TEST(TextTagMirror, RefusesItsTagsFromOutsideAndDropsOldTagsOnRetag) {
    auto buffer = Gtk::TextBuffer::create();
    TextTagMirror mirror(buffer);
    AttributedText text = sample();
    mirror.load(text);
    // A paste of tagged text copies tags with it; the mirror refuses those.
    Glib::RefPtr<Gtk::TextTag> heading = buffer->get_iter_at_offset(3).get_tags().front();
    buffer->apply_tag(heading, buffer->begin(), buffer->end());
    EXPECT_TRUE(tagcheck::buffersAgree(mirror, text));

    // A new palette: every colour changes, the old tags go.
    text.add(key::foreground, Color::fromHex("#ff0000"), TextRange{0, text.length()});
    mirror.retagAll(text);
    EXPECT_TRUE(tagcheck::buffersAgree(mirror, text));
    EXPECT_EQ(mirror.tagCount(), 3u);  // the visible and hidden marker now share a colour
    EXPECT_EQ(buffer->get_tag_table()->get_size(), 3);
}

TEST(TextTagMirror, TagsShowSizesInPixelsAndHiddenTextInvisible) {
    auto buffer = Gtk::TextBuffer::create();
    TextTagMirror mirror(buffer);
    AttributedText text(u"ab", plain());
    TextAttributes a = plain();
    a.font->weight = 700;
    a.obliqueness = 0.18;
    a.foreground = Color{1, 0, 0, 0.5};
    key::mdHidden.of(a) = true;
    a.ligature = 0;
    text.setAttributes(a, TextRange{1, 1});
    mirror.load(text);
    GtkTextTag* tag = GTK_TEXT_TAG(buffer->get_iter_at_offset(1).get_tags().front()->gobj());
    PangoFontDescription* font = nullptr;
    GdkRGBA* colour = nullptr;
    gboolean invisible = FALSE;
    char* features = nullptr;
    g_object_get(tag, "font-desc", &font, "foreground-rgba", &colour, "invisible", &invisible,
                 "font-features", &features, nullptr);
    EXPECT_TRUE(pango_font_description_get_size_is_absolute(font));
    EXPECT_EQ(pango_font_description_get_size(font), 16 * PANGO_SCALE);
    EXPECT_EQ(pango_font_description_get_weight(font), PANGO_WEIGHT_BOLD);
    EXPECT_EQ(pango_font_description_get_style(font), PANGO_STYLE_OBLIQUE);
    EXPECT_FLOAT_EQ(colour->alpha, 0.5f);
    EXPECT_TRUE(invisible);
    EXPECT_STREQ(features, "liga 0, clig 0, calt 0");
    pango_font_description_free(font);
    gdk_rgba_free(colour);
    g_free(features);
}

// GTK lets a tag's margin replace the view's, so an indented paragraph must carry the
// view's margin too, and follow it when the column moves.
TEST(TextTagMirror, IndentedParagraphsFollowTheViewsMargins) {
    auto buffer = Gtk::TextBuffer::create();
    TextTagMirror mirror(buffer);
    AttributedText text(u"plain\nitem\n", plain());
    TextAttributes item = plain();
    item.paragraphStyle->headIndent = 20;
    item.paragraphStyle->firstLineHeadIndent = 8;
    item.paragraphStyle->tailIndent = -6;
    text.setAttributes(item, TextRange{6, 5});
    mirror.setMargins(150, 140);
    mirror.load(text);
    auto margins = [&](int offset) {
        GtkTextTag* tag =
            GTK_TEXT_TAG(buffer->get_iter_at_offset(offset).get_tags().front()->gobj());
        int left = 0, right = 0, indent = 0;
        gboolean leftSet = FALSE;
        g_object_get(tag, "left-margin", &left, "right-margin", &right, "indent", &indent,
                     "left-margin-set", &leftSet, nullptr);
        return std::tuple(leftSet ? left : -1, right, indent);
    };
    EXPECT_EQ(margins(0), std::tuple(-1, 0, 0));  // the plain line keeps the view's margin
    // A hanging indent: the first line starts at the margin, the others 12 further in.
    EXPECT_EQ(margins(7), std::tuple(158, 146, -12));
    mirror.setMargins(32, 32);
    EXPECT_EQ(margins(7), std::tuple(40, 38, -12));
}

}  // namespace

int main(int argc, char** argv) { return tolva::testing::runDisplayTests(argc, argv); }
