#include "App/Editing/Palette.hpp"

#include <string_view>

namespace tolva {

std::string Palette::css() const {
    // Token colours: keyword, string, comment, number, function name, type/key/variable.
    const std::string_view k = dark ? "#e0905f" : "#a2432b";
    const std::string_view s = dark ? "#a9c27c" : "#3f7a3a";
    const std::string_view c = dark ? "#7f786d" : "#8b867c";
    const std::string_view n = dark ? "#dbaa6a" : "#9a5b00";
    const std::string_view f = dark ? "#7fb7cd" : "#1f6c8a";
    const std::string_view t = dark ? "#c9a6d8" : "#7a4a96";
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
    add(";--k:", k);
    add(";--s:", s);
    add(";--c:", c);
    add(";--n:", n);
    add(";--f:", f);
    add(";--t:", t);
    add("}html{color-scheme:", dark ? "dark" : "light");
    out += '}';
    return out;
}

}  // namespace tolva
