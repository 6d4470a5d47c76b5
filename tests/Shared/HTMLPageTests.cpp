/*
 * Renders Markdown to complete, self-contained HTML pages and compares them byte for byte. A page
 * is built from a fixed head, the embedded fonts, the style sheet, any extra CSS, and a main
 * element with the front matter block and the converted body. The fonts are fixtures put in place
 * by a global test environment before the first page is rendered, since their content is read once
 * and then kept. Most tests cut out the main element and compare only that; images come from
 * temporary folders passed as the base folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Shared/HTMLPage.hpp"
#include "tests/Support/TempFolder.hpp"

using tolva::HTMLPage;
using tolva::testing::TempFolder;
using tolva::testing::writeFile;

namespace {

namespace fs = std::filesystem;

// Pages embed the font files of the resource folder, read once per process: this program
// points the resource folder at two tiny fixture "fonts" before anything renders.
class FixtureFonts : public ::testing::Environment {
  public:
    // The environment variable has to be set before any test renders, as a later change would not
    // reach fonts that are already loaded.
    void SetUp() override {
        dir = std::make_unique<TempFolder>();
        fs::create_directories(*dir / "fonts");
        writeFile(*dir / "fonts" / "Geist-Variable.ttf", "sans");
        // The length is explicit because the content has a NUL in the middle; a plain C string
        // would end after "mono". The six bytes encode to "bW9ubwD/", so the test also shows that
        // binary data survives.
        writeFile(*dir / "fonts" / "GeistMono-Variable.ttf", std::string_view("mono\0\xFF", 6));
        ::setenv("TOLVA_MD_RESOURCES", dir->path().c_str(), 1);
    }
    // Destroys the folder object when the tests end, not as late as the destruction of static
    // objects.
    void TearDown() override { dir.reset(); }
    std::unique_ptr<TempFolder> dir;
};
// Initializing this constant registers the environment before main() runs. GoogleTest takes
// ownership of the object and deletes it, so nothing here may do so.
const auto* const fixtureFonts = ::testing::AddGlobalTestEnvironment(new FixtureFonts);

// Ends with the open style element, which the font faces, the style sheet and the extra CSS then
// fill.
constexpr std::string_view expectedHead =
    "<!doctype html>\n"
    "<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
    "'unsafe-inline'; "
    "font-src data:; img-src data:\">\n"
    "<meta name=\"color-scheme\" content=\"light dark\">\n"
    "<style>";

// The two fixture files in Base64: "sans" has four bytes and needs two fill characters, the other
// has six and needs none.
constexpr std::string_view expectedFaces =
    "@font-face{font-family:'Geist';font-weight:100 900;src:url(data:font/ttf;base64,c2Fucw==) "
    "format('truetype')}\n"
    "@font-face{font-family:'Geist Mono';font-weight:100 "
    "900;src:url(data:font/ttf;base64,bW9ubwD/) "
    "format('truetype')}\n";

// The content of the page's main element.
std::string mainOf(const std::string& page) {
    const std::string open = "</style></head>\n<body><main>";
    const std::string close = "</main></body></html>";
    const std::size_t start = page.find(open);
    // Text that is not a complete page gives a marker that equals no expected content, so the
    // comparison fails with a readable message instead of computing with npos.
    if (start == std::string::npos || !page.ends_with(close)) return "<not a page>";
    const std::size_t from = start + open.size();
    // What remains is the page without everything up to the opening main tag and without the
    // closing tags.
    return page.substr(from, page.size() - close.size() - from);
}

// For texts without images, where the base folder has no influence on the result.
std::string renderMain(std::string_view markdown) {
    return mainOf(HTMLPage::render(markdown, fs::temp_directory_path(), ""));
}

}  // namespace

TEST(HTMLPage, TemplateTexts) {
    EXPECT_EQ(HTMLPage::head(), expectedHead);
    // The exact sizes here and below catch any change to the template texts, also in parts that
    // the searches do not cover.
    EXPECT_EQ(HTMLPage::head().size(), 247u);

    const std::string_view sheet = HTMLPage::styleSheet();
    EXPECT_EQ(sheet.size(), 4371u);
    EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '\n'), 57);  // 58 lines, no final line feed
    EXPECT_TRUE(
        sheet.starts_with(":root{--k:#a2432b;--s:#3f7a3a;--c:#8b867c;--n:#9a5b00;--f:#1f6c8a;"
                          "--t:#7a4a96;--bg:#ffffff;--fg:#141414;--muted:#6f6e6b;--rule:#e6e5e2;"
                          "--code-bg:#f4f4f1;--code-fg:#141414;--accent:#8a5a2b;--bar:#d6d5d1;"
                          "--box:#141414;--box-fg:#fff}\n@media (prefers-color-scheme: dark){:root{"
                          "--k:#e0905f;"));
    // The line feeds at both ends make this match a whole line of the sheet and not a part of a
    // longer one.
    EXPECT_NE(sheet.find("\npre code .k{color:var(--k)} pre code .s{color:var(--s)} pre code "
                         ".n{color:var(--n)}\n"),
              std::string_view::npos);
    EXPECT_NE(sheet.find("\ncode,kbd,pre{font-variant-ligatures:none;font-feature-settings:"
                         "\"liga\" 0,\"calt\" 0}\n"),
              std::string_view::npos);
    EXPECT_TRUE(
        sheet.ends_with("\n.alert p{margin:.45em 0}\n.alert-title{font-weight:650;color:var(--a);"
                        "margin:.1em 0 .2em}"));
}

TEST(HTMLPage, EmptyDocumentIsTheBareTemplate) {
    // The order matters: the extra CSS stands last in the style element, directly behind the
    // sheet.
    const std::string expected = std::string(expectedHead) + std::string(expectedFaces) +
                                 std::string(HTMLPage::styleSheet()) + "main{padding:0}" +
                                 "</style></head>\n<body><main></main></body></html>";
    EXPECT_EQ(HTMLPage::render("", "/nonexistent", "main{padding:0}"), expected);

    const std::string plain = HTMLPage::render("", "/nonexistent", "");
    EXPECT_TRUE(plain.ends_with(std::string(HTMLPage::styleSheet()) +
                                "</style></head>\n<body><main></main></body></html>"));
}

TEST(HTMLPage, FontFacesSkipMissingFiles) {
    const TempFolder dir;
    // Only one of the two fonts exists, directly in the folder that is passed in. Its three bytes
    // "abc" become "YWJj" without fill.
    writeFile(dir / "GeistMono-Variable.ttf", "abc");
    EXPECT_EQ(HTMLPage::fontFaces(dir.path()),
              "@font-face{font-family:'Geist Mono';font-weight:100 "
              "900;src:url(data:font/ttf;base64,YWJj) "
              "format('truetype')}\n");
    fs::create_directories(dir / "Geist-Variable.ttf");  // a folder where a file should be
    // The quotes around the name keep the search from matching 'Geist Mono', which is still
    // present.
    EXPECT_EQ(HTMLPage::fontFaces(dir.path()).find("'Geist'"), std::string::npos);
    // A folder that does not exist gives an empty text and no error, so pages can be rendered
    // without any fonts.
    EXPECT_EQ(HTMLPage::fontFaces(dir / "missing"), "");
}

TEST(HTMLPage, SplitsFrontMatter) {
    struct Case {
        const char* name;
        std::string_view text;
        // No value means that the text has no front matter; an empty string means that it has one
        // with nothing in it.
        std::optional<std::string> frontMatter;
        std::string body;
    };
    // The line feed before the closing line belongs to neither part: between the dashes of "empty
    // lines count" stand the lines "", "a" and "", which join to "\na\n". CRLF becomes LF in both
    // parts, while a lone CR stays. The closing line may have blanks around it, the opening one
    // may not. Without a closing line the whole text is the body.
    const Case cases[] = {
        {"none", "# Hi", std::nullopt, "# Hi"},
        {"plain", "---\ntitle: x\n---\n# Hi", "title: x", "# Hi"},
        {"crlf line ends", "---\r\ntitle: x\r\n---\r\n# Hi\r\nnext", "title: x", "# Hi\nnext"},
        {"empty", "---\n---\ntext", "", "text"},
        {"closing line is the last", "---\na: 1\n---", "a: 1", ""},
        {"closing line then line feed", "---\na: 1\n---\n", "a: 1", ""},
        {"empty lines count", "---\n\na\n\n---\n\nb", "\na\n", "\nb"},
        {"no closing line", "---\na: 1\nb: 2", std::nullopt, "---\na: 1\nb: 2"},
        {"blanks around closing", "---\na\n \t---\xC2\xA0 \nb", "a", "b"},
        {"four dashes do not close", "---\na\n----\nb", std::nullopt, "---\na\n----\nb"},
        {"first closing line wins", "---\na\n---\nb\n---\nc", "a", "b\n---\nc"},
        {"opening with trailing space", "--- \na\n---\nb", std::nullopt, "--- \na\n---\nb"},
        {"four dashes do not open", "----\na\n---\nb", std::nullopt, "----\na\n---\nb"},
        {"dashes without line end", "---", std::nullopt, "---"},
        {"lone CR is no line end", "---\ra\n---\nb", std::nullopt, "---\ra\n---\nb"},
        {"CR inside a line stays", "---\na\rb\n---\nc\rd", "a\rb", "c\rd"},
        {"final CR without LF stays", "---\na\n---\nb\r", "a", "b\r"},
        {"indented opening", " ---\na\n---", std::nullopt, " ---\na\n---"},
    };
    for (const Case& c : cases) {
        const HTMLPage::FrontMatter split = HTMLPage::splitFrontMatter(c.text);
        EXPECT_EQ(split.frontMatter, c.frontMatter) << c.name;
        EXPECT_EQ(split.body, c.body) << c.name;
    }
}

TEST(HTMLPage, FrontMatterBlockAndBody) {
    struct Case {
        const char* name;
        const char* markdown;
        const char* main;
    };
    // The front matter is escaped but not parsed as Markdown, and an empty one still gives an
    // empty block. Unclosed dashes are left to the Markdown parser, which makes a rule of them.
    const Case cases[] = {
        {"front matter and heading", "---\ntitle: x\n---\n# Hi",
         "<pre class=\"front\"><code>title: x</code></pre>\n<h1>Hi</h1>\n"},
        {"crlf", "---\r\ntitle: x\r\n---\r\n# Hi",
         "<pre class=\"front\"><code>title: x</code></pre>\n<h1>Hi</h1>\n"},
        {"empty front matter", "---\n---\ntext",
         "<pre class=\"front\"><code></code></pre>\n<p>text</p>\n"},
        {"unclosed is a thematic break", "---\na: 1\nb: 2", "<hr>\n<p>a: 1\nb: 2</p>\n"},
        // A byte-order mark before the opening line belongs to neither part.
        {"after a byte-order mark", "\xEF\xBB\xBF---\ntitle: x\n---\n# Hi",
         "<pre class=\"front\"><code>title: x</code></pre>\n<h1>Hi</h1>\n"},
        {"byte-order mark without front matter", "\xEF\xBB\xBF# Hi", "<h1>Hi</h1>\n"},
        {"front matter escaped", "---\nx: <b> & 'y'\n---\n",
         "<pre class=\"front\"><code>x: &lt;b&gt; &amp; &#39;y&#39;</code></pre>\n"},
        {"smart punctuation", "it's -- \"so\"",
         "<p>it\xE2\x80\x99s \xE2\x80\x93 \xE2\x80\x9Cso\xE2\x80\x9D</p>\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(renderMain(c.markdown), c.main) << c.name;
}

TEST(HTMLPage, ExtraCSSFollowsTheStyleSheet) {
    const std::string page = HTMLPage::render("x", "/", "main{padding:0}");
    // The searched text runs from the last rule of the sheet to the end of the style element.
    // Standing last, an extra rule wins over a sheet rule of the same specificity.
    EXPECT_NE(page.find("margin:.1em 0 .2em}main{padding:0}</style></head>\n"), std::string::npos);
}

TEST(HTMLPage, PagesHaveNoScriptsIdsOrPositions) {
    // Heading, task list, alert and highlighted code are the constructs for which a renderer might
    // add ids, scripts or source positions.
    const std::string page =
        HTMLPage::render("# A\n\n- [x] b\n\n> [!NOTE]\n> c\n\n```js\nd\n```\n", "/", "");
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find(" id="), std::string::npos);
    EXPECT_EQ(page.find("data-sourcepos"), std::string::npos);
    EXPECT_EQ(page.find("<title"), std::string::npos);
}

TEST(HTMLPage, BlockNestingIsCappedBeforeParsing) {
    // 100 nested quotes are far above the limit of 32 checked below. The surplus markers may not
    // open blocks, but the text behind them has to stay.
    const std::string body = renderMain(std::string(100, '>') + " deep");
    std::size_t quotes = 0;
    for (std::size_t at = body.find("<blockquote>"); at != std::string::npos;
         at = body.find("<blockquote>", at + 1)) {
        ++quotes;
    }
    // At least one quote must remain, so dropping the quotes altogether would not pass.
    EXPECT_GT(quotes, 0u);
    EXPECT_LE(quotes, 32u);
    EXPECT_NE(body.find("deep"), std::string::npos);
}

TEST(HTMLPage, ImagesAreEmbeddedFromTheBaseFolder) {
    const TempFolder dir;
    fs::create_directories(dir / "img");
    writeFile(dir / "img" / "a.gif", "GIF89a");
    const std::string page = HTMLPage::render(
        "![one](img/a.gif) ![two](img/a.gif) <img src=\"img/a.gif\" alt=\"raw\"> "
        "![gone](img/b.gif)",
        dir.path(), "");
    // The six bytes "GIF89a" give "R0lGODlh". Markdown and raw images take the same form, and one
    // file may be used several times. The missing file becomes a span with a sign and the
    // alternative text, so the page never refers to a file outside itself.
    EXPECT_EQ(mainOf(page),
              "<p><img src=\"data:image/gif;base64,R0lGODlh\" alt=\"one\"> "
              "<img src=\"data:image/gif;base64,R0lGODlh\" alt=\"two\"> "
              "<img src=\"data:image/gif;base64,R0lGODlh\" alt=\"raw\"> "
              "<span class=\"img\">\xE2\x96\xA3 gone</span></p>\n");
}

// Raw img tags are found in any letter case, also in a text with no image of its own syntax.
TEST(HTMLPage, RawImageTagsAreEmbeddedWithoutMarkdownImages) {
    const TempFolder dir;
    writeFile(dir / "a.gif", "GIF89a");
    const std::string page =
        HTMLPage::render("Text <IMG src=\"a.gif\"> and <iMg src=\"a.gif\" alt=x>", dir.path(), "");
    // The tags are written anew: lower-case name, quoted attributes, and an empty alt where the
    // source had none.
    EXPECT_EQ(mainOf(page),
              "<p>Text <img src=\"data:image/gif;base64,R0lGODlh\" alt=\"\"> and "
              "<img src=\"data:image/gif;base64,R0lGODlh\" alt=\"x\"></p>\n");
}

// Only the image itself is collected, not the raw images of its alternative text: 24 such
// sources that sort before it would otherwise take every slot of the page.
TEST(HTMLPage, AlternativeTextIsNotSearchedForImages) {
    const TempFolder dir;
    writeFile(dir / "z.gif", "GIF89a");
    std::string markdown = "![";
    // The names 10.gif to 33.gif are 24 files, and as digits come before letters, all of them sort
    // before z.gif.
    for (int i = 10; i < 34; ++i) {
        writeFile(dir / (std::to_string(i) + ".gif"), "GIF89a");
        markdown += "<img src=\"" + std::to_string(i) + ".gif\">";
    }
    markdown += "](z.gif)";
    const std::string shown = mainOf(HTMLPage::render(markdown, dir.path(), ""));
    // Only the beginning is compared: the image has to be embedded, not replaced by its
    // alternative text, and the raw tags appear escaped inside the alt attribute.
    EXPECT_TRUE(
        shown.starts_with("<p><img src=\"data:image/gif;base64,R0lGODlh\" "
                          "alt=\"&lt;img src=&quot;10.gif&quot;&gt;"))
        << shown;
}

// Formulas become MathML in text; inside an attribute, where markup cannot stand, the formula
// stays as its source and the attribute stays whole. Front matter is never searched.
TEST(HTMLPage, MathEndToEnd) {
    const TempFolder dir;
    writeFile(dir / "a.gif", "GIF89a");
    // The dollar signs are part of this file's name. It is found only if the source is looked up
    // before any formula in it is replaced.
    writeFile(dir / "$x$.gif", "GIF89a");
    struct Case {
        const char* name;
        const char* markdown;
        const char* main;
    };
    // Several cases put a formula where it must stay source text, such as an alt text, an image
    // source, a link destination or front matter; link text and plain text show that formulas
    // beside these are still converted. Smart quotes do apply in the alt text, so "here" gets
    // curly quotes while $a^2$ next to it is unchanged. Link titles do not appear in the output at
    // all.
    const Case cases[] = {
        {"formula in alt text", "![area $a^2$ \"here\"](a.gif)",
         "<p><img src=\"data:image/gif;base64,R0lGODlh\" alt=\"area $a^2$ "
         "\xE2\x80\x9Chere\xE2\x80\x9D\"></p>\n"},
        {"formula in an image source is looked up as written", "![a]($x$.gif) $y$",
         "<p><img src=\"data:image/gif;base64,R0lGODlh\" alt=\"a\"> <span "
         "class=\"math-inline\"><math xmlns=\"http://www.w3.org/1998/Math/MathML\" "
         "display=\"inline\"><mrow><mi>y</mi></mrow></math></span></p>\n"},
        {"formula in a raw image source", "<img src=\"$x$.gif\" alt=\"$z$\">",
         "<img src=\"data:image/gif;base64,R0lGODlh\" alt=\"$z$\">\n\n"},
        {"formula in a missing image source", "![b]($w$.gif)",
         "<p><span class=\"img\">\xE2\x96\xA3 b</span></p>\n"},
        {"formula in a link destination", "[l]($x$.md)", "<p><a href=\"$x$.md\">l</a></p>\n"},
        {"formula in a link title", "[link](https://e.org \"t $b$\")",
         "<p><a href=\"https://e.org\">link</a></p>\n"},
        {"formula in link text", "[$d$](https://e.org)",
         "<p><a href=\"https://e.org\"><span class=\"math-inline\"><math "
         "xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"inline\"><mrow><mi>d</mi></mrow>"
         "</math></span></a></p>\n"},
        {"display formula", "$$\ne\n$$",
         "<div class=\"math\"><math xmlns=\"http://www.w3.org/1998/Math/MathML\" "
         "display=\"block\"><mrow><mi>e</mi></mrow></math></div>\n"},
        {"front matter stays text", "---\nm: $x$\n---\n",
         "<pre class=\"front\"><code>m: $x$</code></pre>\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mainOf(HTMLPage::render(c.markdown, dir.path(), "")), c.main) << c.name;
    }
}
