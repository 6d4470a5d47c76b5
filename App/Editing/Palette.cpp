/*
 * Builds the page's style text by appending name and value pairs to one string, values unescaped.
 */
#include "App/Editing/Palette.hpp"

#include <string_view>

#include "Shared/TokenClass.hpp"

namespace tolva {

std::string Palette::css() const {
    std::string out;
    out.reserve(280);
    auto add = [&out](std::string_view name, std::string_view value) {
        out += name;
        out += value;
    };
    add(":root{--bg:", bg);
    add(";--fg:", fg);
    add(";--muted:", muted);
    add(";--rule:", rule);
    add(";--code-bg:", codeBg);
    add(";--code-fg:", codeFg);
    add(";--accent:", accent);
    add(";--bar:", bar);
    add(";--box:", box);
    add(";--box-fg:", boxFg);
    // Each name literal above starts with the semicolon that ends the previous declaration; the
    // last value needs its own.
    out += ';';
    appendTokenColors(out, dark);
    add("}html{color-scheme:", dark ? "dark" : "light");
    out += '}';
    return out;
}

}  // namespace tolva
