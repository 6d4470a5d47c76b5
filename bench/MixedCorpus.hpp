#pragma once

// The generated mixed document of the page benchmarks: sections of headings, prose with
// inline markup and formulas, lists, tasks, a table, a code block in one of four languages, a
// display formula, quotes, an alert, raw HTML and a rule, repeated (with varied numbers) up to
// a size.
#include <string>

namespace tolva::bench {

// One section of the corpus; `n` varies the text so that sections are not identical.
inline void appendSection(std::string& out, int n) {
    const std::string i = std::to_string(n);
    out += "## Section " + i + ": notes on *parsing* and **rendering**\n\n";
    out +=
        "A paragraph with _emphasis_, **strong text**, ~~struck~~ words, `inline code` and a "
        "[link](https://example.org/page/" +
        i +
        " \"title\") to somewhere. It's \"quoted\" -- with "
        "smart punctuation... and the formula $a_" +
        i +
        "^2 + b^2 = c^2$ inline, and some more "
        "plain words to make the paragraph a realistic length for prose.\n"
        "A second line of the same paragraph, with an <kbd>Ctrl</kbd> key and <mark>marked</mark> "
        "text.\n\n";
    out += "- first item with `code`\n- second item with [a link](docs/" + i +
           ".md)\n"
           "  - nested item\n- [x] done task\n- [ ] open task\n\n";
    out += "1. one\n2. two\n3. three\n\n";
    out += "| Name | Value | Note |\n|:-----|------:|:----:|\n";
    for (int row = 0; row < 4; ++row) {
        out += "| row " + std::to_string(row) + " | " + std::to_string(row * n) + " | *ok* |\n";
    }
    out += "\n";
    switch (n % 4) {
        case 0:
            out += "```python\ndef area(r):\n    # circle\n    return 3.14159 * r ** 2  # " + i +
                   "\n\nprint(area(2), \"done\")\n```\n\n";
            break;
        case 1:
            out +=
                "```cpp\n#include <vector>\nint sum(const std::vector<int>& v) {\n    int s = 0;  "
                "// total\n"
                "    for (int x : v) s += x;\n    return s + " +
                i + ";\n}\n```\n\n";
            break;
        case 2:
            out += "```js\nconst items = [1, 2, 3].map((x) => x * " + i +
                   ");\nfunction show(list) { console.log(`items: ${list}`); }\n```\n\n";
            break;
        default:
            out += "```json\n{\"name\": \"tolva\", \"count\": " + i +
                   ", \"ok\": true, \"list\": [1, 2]}\n```\n\n";
            break;
    }
    out += "$$\n\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\n$$\n\n";
    out += "> A block quote with *emphasis*\n> spanning two lines.\n\n";
    out += "> [!NOTE]\n> An alert with a [link](https://example.org) inside.\n\n";
    out += "<div align=\"center\"><b>Raw</b> <i>HTML</i> block " + i + "</div>\n\n";
    out += "---\n\n";
}

inline std::string corpus(std::size_t size) {
    std::string text;
    text.reserve(size + 4096);
    for (int n = 0; text.size() < size; ++n) appendSection(text, n);
    return text;
}

}  // namespace tolva::bench
