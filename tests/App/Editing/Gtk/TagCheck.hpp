#pragma once

// Compares a text buffer with the model it mirrors: the same characters, and on every
// character exactly the tag of the model's visible attributes there (no tag where the model
// has none to show).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "App/Editing/Gtk/TextTagMirror.hpp"
#include "Platform/AttributedText.hpp"
#include "Platform/Unicode.hpp"

namespace tolva::tagcheck {

inline ::testing::AssertionResult buffersAgree(const TextTagMirror& mirror,
                                               const AttributedText& model) {
    const auto& buffer = mirror.buffer();
    const std::string text = buffer->get_text(buffer->begin(), buffer->end(), true);
    if (text != TextTagMirror::bufferText(model.string())) {
        return ::testing::AssertionFailure()
               << "buffer text differs from the model:\n  buffer: " << text
               << "\n  model:  " << unicode::toUTF8(model.string());
    }
    const std::u16string& s = model.string();
    Gtk::TextIter iter = buffer->begin();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i > 0 && s[i] >= 0xDC00 && s[i] <= 0xDFFF && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF) {
            continue;  // the second half of a pair is the same buffer character
        }
        if (mirror.offsetOf(iter) != i) {
            return ::testing::AssertionFailure()
                   << "offset of buffer character " << iter.get_offset() << " is not " << i;
        }
        const TextAttributes* shown = nullptr;
        int ours = 0;
        GSList* tags = gtk_text_iter_get_tags(iter.gobj());
        for (GSList* t = tags; t; t = t->next) {
            if (const TextAttributes* a = mirror.attributesOf(GTK_TEXT_TAG(t->data))) {
                shown = a;
                ++ours;
            }
        }
        g_slist_free(tags);
        const TextAttributes expected = TextTagMirror::visible(model.attributes(i));
        const bool none = expected == TextAttributes{};
        if (ours > 1 || (none && shown) || (!none && (!shown || *shown != expected))) {
            return ::testing::AssertionFailure()
                   << "tags at unit " << i << " (character " << iter.get_offset() << ", " << ours
                   << " of ours) do not show the model's attributes";
        }
        iter.forward_char();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tolva::tagcheck
