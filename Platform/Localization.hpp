#pragma once

#include <libintl.h>

// User-visible texts are looked up in the application's message domain. No translations ship
// yet, so every text reads as written; the lookup is there so that they can.
#define TOLVA_TEXT_DOMAIN "tolva-md"

#ifndef _
#define _(text) dgettext(TOLVA_TEXT_DOMAIN, text)
#endif
#ifndef N_
#define N_(text) text
#endif

#include <initializer_list>
#include <string>
#include <string_view>

namespace tolva {

// A looked-up text with "%1" ... "%9" replaced by the values in order and "%%" by "%", as
// Glib::ustring::compose does in the widget code, so that a translation can move the values.
// A number without a value stays as written.
inline std::string compose(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
            const std::size_t n = static_cast<std::size_t>(next - '1');
            if (next >= '1' && next <= '9' && n < values.size()) {
                out += values.begin()[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace tolva
