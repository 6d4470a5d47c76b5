/*
 * Feeds Markdown through MarkdownTree::parse and HTMLRenderer::render and compares the page with
 * the expected HTML. The table-driven tests hold rows of Case, which expectBodies hands one by one
 * to body; body parses, renders and returns the page as a string. The later tests build inputs too
 * large for a table, or call render directly so that they can pass it single nodes. An ImageMap
 * from image source to data URI goes along where images matter and is empty elsewhere. The tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "Shared/HTMLRenderer.hpp"
#include "Shared/MarkdownTree.hpp"
#include "bench/MixedCorpus.hpp"

using tolva::HTMLRenderer;
using tolva::ImageMap;
using tolva::MarkdownTree;

namespace {

// The tree is a local that lives until render has returned, and the result is a string of its own,
// so callers may keep the page after the tree is gone.
std::string body(std::string_view markdown, const ImageMap& images = {}) {
    const MarkdownTree tree = MarkdownTree::parse(markdown);
    return HTMLRenderer::render(tree.document(), images);
}

// The fields are C strings, so a row cannot hold a NUL byte: the text would end there. The name
// only labels a failure.
struct Case {
    const char* name;
    const char* markdown;
    const char* expected;
};

// Takes the half-open range [begin, end). EXPECT_EQ carries on after a mismatch, so one run
// reports each failing row. As body returns a std::string, the comparison is of text and not of
// pointers.
void expectBodies(const Case* begin, const Case* end, const ImageMap& images = {}) {
    for (const Case* c = begin; c != end; ++c) {
        EXPECT_EQ(body(c->markdown, images), c->expected) << c->name;
    }
}

}  // namespace

// Pins the line feeds as well as the tags: a rendered block ends with one, and the empty document
// gives no output at all. An ordered list writes its start attribute unless it starts at 1, so 3
// and 0 both show up. Items keep their <p> whether the list is tight or loose, which is why "- a"
// and "- a\n\n- b" have items of the same form.
TEST(HTMLRenderer, BlocksByKind) {
    const Case cases[] = {
        {"empty document", "", ""},
        {"atx heading", "# Title", "<h1>Title</h1>\n"},
        {"level six", "###### Six", "<h6>Six</h6>\n"},
        {"setext heading", "Sub\n---", "<h2>Sub</h2>\n"},
        {"paragraph with soft break", "a\nb", "<p>a\nb</p>\n"},
        {"hard break", "a  \nb", "<p>a<br>\nb</p>\n"},
        {"thematic break", "***", "<hr>\n"},
        {"ordered list", "1. a\n2. b", "<ol>\n<li><p>a</p>\n</li>\n<li><p>b</p>\n</li>\n</ol>\n"},
        {"ordered list from 3", "3. c", "<ol start=\"3\">\n<li><p>c</p>\n</li>\n</ol>\n"},
        {"ordered list from 0", "0. z", "<ol start=\"0\">\n<li><p>z</p>\n</li>\n</ol>\n"},
        {"bullet list", "- a", "<ul>\n<li><p>a</p>\n</li>\n</ul>\n"},
        {"loose list keeps paragraphs", "- a\n\n- b",
         "<ul>\n<li><p>a</p>\n</li>\n<li><p>b</p>\n</li>\n</ul>\n"},
        {"nested list", "- a\n  - b",
         "<ul>\n<li><p>a</p>\n<ul>\n<li><p>b</p>\n</li>\n</ul>\n</li>\n</ul>\n"},
        {"empty item", "-", "<ul>\n<li></li>\n</ul>\n"},
        {"checked task", "- [x] done",
         "<ul>\n<li class=\"task\"><span class=\"box "
         "on\">\xE2\x9C\x93</span><p>done</p>\n</li>\n</ul>\n"},
        {"unchecked task", "- [ ] later",
         "<ul>\n<li class=\"task\"><span class=\"box\"></span><p>later</p>\n</li>\n</ul>\n"},
        {"plain block quote", "> quoted", "<blockquote><p>quoted</p>\n</blockquote>\n"},
        {"empty block quote", ">", "<blockquote></blockquote>\n"},
        {"block quote opening with a list", "> - a",
         "<blockquote><ul>\n<li><p>a</p>\n</li>\n</ul>\n</blockquote>\n"},
    };
    expectBodies(std::begin(cases), std::end(cases));
}

// A quote becomes an alert only if its first child is a paragraph whose first line is the marker
// alone, as plain text. Text after the marker, a marker in strong or in a heading, or an unknown
// kind leaves an ordinary blockquote with the marker still readable. The rest of the marker's
// paragraph is written without a line feed after its </p>, while the blocks that follow keep
// theirs: compare "<p>first</p><p>second</p>\n".
TEST(HTMLRenderer, Alerts) {
    const Case cases[] = {
        {"warning with text", "> [!WARNING]\n> Be careful.",
         "<div class=\"alert warning\"><p class=\"alert-title\">Warning</p><p>Be "
         "careful.</p></div>\n"},
        {"marker alone", "> [!NOTE]",
         "<div class=\"alert note\"><p class=\"alert-title\">Note</p></div>\n"},
        {"any letter case", "> [!tIp]\n> x",
         "<div class=\"alert tip\"><p class=\"alert-title\">Tip</p><p>x</p></div>\n"},
        {"hard break after marker", "> [!Caution]  \n> x",
         "<div class=\"alert caution\"><p class=\"alert-title\">Caution</p><p>x</p></div>\n"},
        {"following blocks", "> [!IMPORTANT]\n> first\n>\n> second\n> - item",
         "<div class=\"alert important\"><p "
         "class=\"alert-title\">Important</p><p>first</p><p>second</p>\n"
         "<ul>\n<li><p>item</p>\n</li>\n</ul>\n</div>\n"},
        {"marker then blocks only", "> [!NOTE]\n>\n> para",
         "<div class=\"alert note\"><p class=\"alert-title\">Note</p><p>para</p>\n</div>\n"},
        {"rest keeps inline markup", "> [!NOTE]\n> *a* `b`",
         "<div class=\"alert note\"><p class=\"alert-title\">Note</p><p><em>a</em> "
         "<code>b</code></p></div>\n"},
        {"text on the marker line", "> [!NOTE] same line",
         "<blockquote><p>[!NOTE] same line</p>\n</blockquote>\n"},
        {"marker in strong", "> **[!NOTE]**",
         "<blockquote><p><strong>[!NOTE]</strong></p>\n</blockquote>\n"},
        {"unknown kind", "> [!INFO]\n> x", "<blockquote><p>[!INFO]\nx</p>\n</blockquote>\n"},
        {"first child not a paragraph", "> # [!NOTE]",
         "<blockquote><h1>[!NOTE]</h1>\n</blockquote>\n"},
        {"nested alert", "> > [!TIP]",
         "<blockquote><div class=\"alert tip\"><p "
         "class=\"alert-title\">Tip</p></div>\n</blockquote>\n"},
    };
    expectBodies(std::begin(cases), std::end(cases));
}

// The label and the highlighting language come from the same info string in different ways. For
// "js {1,3}" the language is the first word, js, while the label drops the blank, the braces and
// the comma from the whole string and reads js13. Letters beyond ASCII and their combining marks
// stay in the label; the euro sign, quotes and angle brackets go. The line feed that ends the last
// code line is dropped, so "a\n\n" is written as "a\n".
TEST(HTMLRenderer, CodeBlocks) {
    const Case cases[] = {
        {"language case left to the highlighter", "```Ruby\nx = 1 # c\n```",
         "<pre><span class=\"lang\">Ruby</span><code>x = <span class=\"n\">1</span> <span "
         "class=\"c\"># c</span>"
         "</code></pre>\n"},
        {"language is the first word", "```js {1,3}\nlet s = \"a<b\";\n```",
         "<pre><span class=\"lang\">js13</span><code><span class=\"k\">let</span> s = "
         "<span class=\"s\">&quot;a&lt;b&quot;</span>;</code></pre>\n"},
        {"indented block is not highlighted", "    if x\n", "<pre><code>if x</code></pre>\n"},
        {"label keeps letters, digits, - + #", "```my-lang {1,3}\nx < y\n```",
         "<pre><span class=\"lang\">my-lang13</span><code>x &lt; y</code></pre>\n"},
        {"c++", "```c++\n\n```", "<pre><span class=\"lang\">c++</span><code></code></pre>\n"},
        {"no info", "```\na\n\n```", "<pre><code>a\n</code></pre>\n"},
        {"indented block", "    a & b\n", "<pre><code>a &amp; b</code></pre>\n"},
        {"label of letters beyond ASCII", "```K\xC3\xB6ln-\xE2\x82\xAC 2\ntext\n```",
         "<pre><span class=\"lang\">K\xC3\xB6ln-2</span><code>text</code></pre>\n"},
        {"decomposed letter stays whole", "```e\xCC\x81t\xC3\xA9\nx\n```",
         "<pre><span class=\"lang\">e\xCC\x81t\xC3\xA9</span><code>x</code></pre>\n"},
        {"label escaped", "```a'\"<b>\nx\n```",
         "<pre><span class=\"lang\">ab</span><code>x</code></pre>\n"},
        {"inline code", "`a<b`", "<p><code>a&lt;b</code></p>\n"},
    };
    expectBodies(std::begin(cases), std::end(cases));
}

// The alignment of a column is repeated as a style on its header cell and on its cell in each body
// row; a column whose delimiter has no colon gets no style attribute. The tbody element is written
// even when the table has no body rows.
TEST(HTMLRenderer, Tables) {
    const Case cases[] = {
        {"alignments left, none, right and past the end",
         "| a | b | c | d |\n|:--|---|--:|---|\n| 1 | 2 | 3 | 4 |",
         "<div class=\"table-wrap\"><table>\n<thead><tr><th "
         "style=\"text-align:left\">a</th><th>b</th>"
         "<th style=\"text-align:right\">c</th><th>d</th></tr></thead>\n<tbody>\n"
         "<tr><td style=\"text-align:left\">1</td><td>2</td><td "
         "style=\"text-align:right\">3</td><td>4</td></tr>\n"
         "</tbody></table></div>\n"},
        {"center and inline markup", "| *x* |\n|:-:|\n| `y` |\n| z |",
         "<div class=\"table-wrap\"><table>\n<thead><tr><th "
         "style=\"text-align:center\"><em>x</em></th></tr></thead>\n"
         "<tbody>\n<tr><td style=\"text-align:center\"><code>y</code></td></tr>\n"
         "<tr><td style=\"text-align:center\">z</td></tr>\n</tbody></table></div>\n"},
        {"head only", "| a |\n|---|",
         "<div "
         "class=\"table-wrap\"><table>\n<thead><tr><th>a</th></tr></thead>\n<tbody>\n</tbody></"
         "table></div>\n"},
    };
    expectBodies(std::begin(cases), std::end(cases));
}

TEST(HTMLRenderer, InlinesAndLinks) {
    // Some literals are split right after a hex escape because the next letter is itself a hex
    // digit: in "\x9C" followed by c, one joined literal would read c as part of the escape.
    const Case cases[] = {
        {"emphasis, strong, strikethrough", "*a* **b** ~~c~~",
         "<p><em>a</em> <strong>b</strong> <del>c</del></p>\n"},
        {"text escaped", "a & < b > \"c\" 'd'",
         "<p>a &amp; &lt; b &gt; \xE2\x80\x9C"
         "c\xE2\x80\x9D \xE2\x80\x98"
         "d\xE2\x80\x99</p>\n"},
        {"smart punctuation", "it's -- done...",
         "<p>it\xE2\x80\x99s \xE2\x80\x93 done\xE2\x80\xA6</p>\n"},
        {"safe link, title dropped", "[x](https://e.org/?a=1&b=\"2\" \"T\")",
         "<p><a href=\"https://e.org/?a=1&amp;b=&quot;2&quot;\">x</a></p>\n"},
        {"relative link", "[x](docs/a.md)", "<p><a href=\"docs/a.md\">x</a></p>\n"},
        {"mailto link", "[m](mailto:a@b.c)", "<p><a href=\"mailto:a@b.c\">m</a></p>\n"},
        {"javascript link keeps its text", "[x](javascript:alert(1))", "<p>x</p>\n"},
        {"file link keeps its text", "[*x*](file:///etc/passwd)", "<p><em>x</em></p>\n"},
        {"empty destination", "[x]()", "<p>x</p>\n"},
        {"autolink syntax", "<https://e.org>",
         "<p><a href=\"https://e.org\">https://e.org</a></p>\n"},
        {"bare address stays text", "see www.e.org", "<p>see www.e.org</p>\n"},
    };
    expectBodies(std::begin(cases), std::end(cases));
}

// An image whose source is not in the map becomes a span with a marker character and its
// alternative text, or the word image if that text is empty. Alternative text is flattened:
// emphasis markers go, a link or inner image leaves only its text, code keeps its backticks and a
// line break becomes a blank.
TEST(HTMLRenderer, Images) {
    // The entry with the empty key is there on purpose. If an empty source were looked up,
    // "![x]()" would find the BBBB data and its row would fail instead of showing the placeholder.
    const ImageMap images = {{"a.png", "data:image/png;base64,AAAA"},
                             {"", "data:image/png;base64,BBBB"}};
    const Case cases[] = {
        {"loaded image", "![A <b>](a.png)",
         "<p><img src=\"data:image/png;base64,AAAA\" alt=\"A &lt;b&gt;\"></p>\n"},
        {"source must match exactly", "![A](./a.png)",
         "<p><span class=\"img\">\xE2\x96\xA3 A</span></p>\n"},
        {"missing image, empty alt", "![](b.png)",
         "<p><span class=\"img\">\xE2\x96\xA3 image</span></p>\n"},
        {"empty source is never looked up", "![x]()",
         "<p><span class=\"img\">\xE2\x96\xA3 x</span></p>\n"},
        {"plain alternative text", "![*a* `c` [l](u) ![i](j) **b**\nc](a.png)",
         "<p><img src=\"data:image/png;base64,AAAA\" alt=\"a `c` l i b c\"></p>\n"},
        {"placeholder text escaped", "![\"q\" & 'r'](z)",
         "<p><span class=\"img\">\xE2\x96\xA3 \xE2\x80\x9Cq\xE2\x80\x9D &amp; "
         "\xE2\x80\x98r\xE2\x80\x99</span></p>\n"},
        {"image inside a link", "[![A](a.png)](https://e.org)",
         "<p><a href=\"https://e.org\"><img src=\"data:image/png;base64,AAAA\" "
         "alt=\"A\"></a></p>\n"},
    };
    expectBodies(std::begin(cases), std::end(cases), images);
}

// Raw HTML is rewritten rather than copied: align turns into a style, the onclick attribute
// disappears, and a script element comes out as escaped text. Raw img elements use the same map
// and the same placeholder as Markdown images.
TEST(HTMLRenderer, RawHTMLGoesThroughTheSanitizer) {
    const ImageMap images = {{"a.png", "data:image/png;base64,AAAA"}};
    const Case cases[] = {
        {"html block, then a line feed", "<div align=\"center\">x</div>",
         "<div style=\"text-align:center\">x</div>\n\n"},
        {"inline html", "a <b onclick=\"x\">b</b> <script>alert(1)</script> c",
         "<p>a <b>b</b> &lt;script&gt;alert(1)&lt;/script&gt; c</p>\n"},
        {"raw images from the map", "<img src=\"a.png\" alt=\"A\"> <img src=\"b.png\">",
         "<p><img src=\"data:image/png;base64,AAAA\" alt=\"A\"> <span class=\"img\">\xE2\x96\xA3 "
         "image</span></p>\n"},
    };
    expectBodies(std::begin(cases), std::end(cases), images);
}

// Every use of an image embeds its data again, so the uses of a page share the page's image
// total: a short text repeating one large image cannot grow into gigabytes.
TEST(HTMLRenderer, RepeatedImagesShareThePageTotal) {
    // The prefix has 22 characters, so one use costs 10,000,022 bytes. Three uses cost 30,000,066
    // and leave 1,999,934 of the 32,000,000, too little for a fourth but plenty for the 26 bytes
    // of the small image.
    const std::string big = "data:image/png;base64," + std::string(10'000'000, 'A');
    const ImageMap images = {{"big.png", big}, {"small.png", "data:image/png;base64,AAAA"}};
    // Counts occurrences, moving on by one character after each hit, so overlapping matches would
    // count too. The text searched for must not be empty, or it would match at every position.
    auto count = [](const std::string& text, std::string_view what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    };

    std::string markdown;
    // The small image comes after the 1000 large ones, so it shows that an image that does not fit
    // leaves the total open for later ones that do.
    for (int i = 0; i < 1000; ++i) markdown += "![b](big.png) ";
    std::string page = body(markdown + "![s](small.png)", images);
    EXPECT_EQ(count(page, big), 3u);  // 3 x 10,000,022 bytes fit in 32,000,000; a 4th does not
    EXPECT_EQ(count(page, "\xE2\x96\xA3 b"), 997u);
    // The closing quote in the pattern matters. The large image also contains "base64,AAAA", but
    // there more letters follow, so only the small image matches with the quote.
    EXPECT_EQ(count(page, "base64,AAAA\""), 1u);  // a small image still fits after them
    // The extra 100,000 bytes leave room for the markup. A placeholder here takes 30 bytes and the
    // blank after it one more, so 997 of them need about 31,000.
    EXPECT_LT(page.size(), 32'000'000u + 100'000u);

    // Raw HTML draws on the same total: its images that no longer fit become placeholders.
    page = body(
        "![b](big.png) ![b](big.png) ![b](big.png)\n\n"
        "<p><img src=\"big.png\"> <img src=\"small.png\"></p>",
        images);
    // The Markdown paragraph comes first and spends 30,000,066 bytes. The raw large image then no
    // longer fits and gives the single placeholder, while the raw small one is still embedded.
    EXPECT_EQ(count(page, big), 3u);
    EXPECT_EQ(count(page, "base64,AAAA\""), 1u);
    EXPECT_EQ(count(page, "<span class=\"img\">"), 1u);
}

// The walk keeps its own stack: no depth of inline or block nesting exhausts the thread's.
TEST(HTMLRenderer, DeepNestingRendersWithoutRecursion) {
    // The depth must be even. Stars pair up into strong, so 200,000 on each side nest 100,000
    // strong elements; an odd count would leave one pair of single stars as an outer <em> and
    // break the expected beginning. As body parses too, the test also needs a parser that copes
    // with this depth.
    const std::size_t depth = 200000;
    std::string markdown(depth, '*');
    markdown += 'x';
    markdown.append(depth, '*');
    const std::string html = body(markdown);
    EXPECT_TRUE(html.starts_with("<p><strong><strong>"));
    EXPECT_TRUE(html.ends_with("</strong></strong></p>\n"));

    // Each > opens one more quote without needing a blank between them, so this nests 200,000
    // block quotes around one paragraph.
    std::string quotes(depth, '>');
    quotes += " x";
    const std::string nested = body(quotes);
    EXPECT_TRUE(nested.starts_with("<blockquote><blockquote>"));
    EXPECT_TRUE(nested.ends_with("</blockquote>\n</blockquote>\n"));
}

// The last child of the document is the table and the last child of that is its body row, which is
// written without the table or tbody around it. A default-constructed node belongs to no tree and
// gives an empty string.
TEST(HTMLRenderer, RendersAnyNodeOnItsOwn) {
    const MarkdownTree tree = MarkdownTree::parse("# A\n\n| h |\n|---|\n| c |");
    EXPECT_EQ(HTMLRenderer::render(tree.document().firstChild(), {}), "<h1>A</h1>\n");
    EXPECT_EQ(HTMLRenderer::render(tree.document().lastChild().lastChild(), {}),
              "<tr><td>c</td></tr>\n");
    EXPECT_EQ(HTMLRenderer::render(tolva::MarkdownNode(), {}), "");
}

// A long document is written in parts on several threads; the page is the blocks written one
// after the other, alerts, tables and lists included.
TEST(HTMLRenderer, ALongDocumentIsItsBlocksWrittenInOrder) {
    std::string markdown = tolva::bench::corpus(600'000);
    markdown += "> [!NOTE]\n> The end.\n\n| a | b |\n|:--|--:|\n| 1 | 2 |\n";
    const MarkdownTree tree = MarkdownTree::parse(markdown);
    // Guards the input rather than the renderer: with a shorter corpus the comparison below could
    // pass without a long document ever being written. ASSERT ends the test here in that case.
    ASSERT_GE(tree.document().sourceRange().end.line, 8000);
    // Joining the top-level blocks can equal the page because the document node adds no markup of
    // its own. The image map is empty on both sides, since each render call starts a new image
    // total and embedded images could make the two differ.
    std::string blockByBlock;
    for (tolva::MarkdownNode block : tree.document().children()) {
        blockByBlock += HTMLRenderer::render(block, {});
    }
    EXPECT_EQ(HTMLRenderer::render(tree.document(), {}), blockByBlock);
}
