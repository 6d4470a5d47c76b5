#pragma once

// The generated document of the editor benchmarks: sections with every kind of block and
// span (a non-BMP character among them), repeated up to a length.
#include <string>

namespace tolva::bench {

// A document of just under `length` UTF-16 units.
inline std::u16string editorDocument(std::size_t length) {
    const std::u16string section =
        u"## Section \U0001D4B3 ##\n\n"
        u"Some *em* and **strong** text with [a link](http://x), `code`, ~~gone~~ and $x^2$.\n"
        u"A second line of the paragraph with <b>html</b> and ![img](p.png).\n\n"
        u"- [ ] task\n- [x] done\n- item with \u00e9\u2026 text\n\n"
        u"```js\nlet a = 1; // note\n```\n\n"
        u"> [!NOTE]\n> quoted *text*\n\n"
        u"| a | b |\n|---|--:|\n| `c` | d |\n\n***\n\n";
    std::u16string text;
    while (text.size() + section.size() <= length) text += section;
    return text;
}

}  // namespace tolva::bench
