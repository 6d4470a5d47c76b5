/*
 * Checks that dollar signs inside Markdown code are never taken for formulas. Rendered pages are
 * reduced to the texts of their code elements and compared with fixed expectations, or with the
 * HTML that cmark itself makes of the same generated document. The last test asks for the code
 * regions directly and looks up single byte positions in them. The page and the reference go
 * through the same extraction, so differences in highlighting or escaping do not count.
 */
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Shared/CodeRegions.hpp"
#include "Shared/HTMLPage.hpp"
#include "Shared/MarkdownTree.hpp"

using namespace tolva;

namespace {

// The 12 is the length of "<body><main>". The end is searched from the back, so a closing main tag
// written in the Markdown itself cannot cut the body short.
std::string pageBody(std::string_view markdown) {
    const std::string page = HTMLPage::render(markdown, "/nonexistent", "");
    const std::size_t start = page.find("<body><main>") + 12;
    return page.substr(start, page.rfind("</main>") - start);
}

// The parser's own HTML of the text, raw HTML kept, with the page's configuration.
std::string cmarkHTML(const std::string& markdown) {
    MarkdownTree::parse("");  // registers the core extensions once
    // Smart punctuation has to match the page, or quotes and dashes would differ. The unsafe
    // option keeps raw pre and code elements, which the comparison needs.
    const int options = CMARK_OPT_SMART | CMARK_OPT_UNSAFE;
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* document = cmark_parser_finish(parser);
    // cmark returns a C buffer that the caller frees. The list of extensions belongs to the
    // parser, so the parser is freed only after rendering.
    const std::unique_ptr<char, decltype(&std::free)> html(
        cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser)),
        &std::free);
    cmark_node_free(document);
    cmark_parser_free(parser);
    // The return value is a string copied from the buffer before the pointer releases it.
    return html.get();
}

// Tags go first: decoding first would turn an escaped "&lt;b&gt;" into a tag, and the removal
// would then delete real text.
std::string decoded(std::string html) {
    html = std::regex_replace(html, std::regex("<[^>]*>"), "");
    // The ampersand comes last, so that "&amp;lt;" ends as "&lt;" and is not decoded a second time
    // to "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, text] : entities) {
        for (std::size_t at = html.find(entity); at != std::string::npos;
             at = html.find(entity, at + 1)) {
            html.replace(at, std::strlen(entity), text);
        }
    }
    return html;
}

// The text of every code element of an HTML body, in order: code spans and blocks, and raw
// pre elements that hold no code element. Tags (highlighting) are stripped, entities decoded
// and a final line end dropped.
std::vector<std::string> codeTexts(const std::string& html) {
    std::vector<std::string> texts;
    // The first group holds the content of a code element, the second that of a pre element whose
    // content does not begin with a tag. The class [\s\S] is used because a dot does not match
    // line ends here.
    static const std::regex element("<code[^>]*>([\\s\\S]*?)</code>|<pre>(?!<)([\\s\\S]*?)</pre>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), element);
         it != std::sregex_iterator(); ++it) {
        std::string text = decoded((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
        // The page's code blocks end without the parser's final line end.
        if (text.ends_with('\n')) text.pop_back();
        texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace

// Dollar signs in every kind of code stay; formulas beside the code are still math.
TEST(CodeRegions, DollarSignsInCodeStayText) {
    struct Case {
        const char* name;
        std::string markdown;
        std::vector<std::string> code;
        std::size_t formulas;  // math elements on the page
    };
    const Case cases[] = {
        {"indented block", "    echo $HOME/$USER\n\n$x$", {"echo $HOME/$USER"}, 1},
        {"fence in a list item",
         "- item\n\n  ```\n  cost $a and $b\n  ```\n",
         {"cost $a and $b"},
         0},
        {"fence in a quote", "> ~~~\n> $x$ and $y$\n> ~~~\n\n$z$", {"$x$ and $y$"}, 1},
        {"four backticks around three", "````\n```\n$x$\n```\n````\n", {"```\n$x$\n```"}, 0},
        {"raw pre block", "<pre>\nprice $5 and $6\n</pre>\n", {"\nprice $5 and $6"}, 0},
        {"inline code element", "a <code>$x$</code> and $y$ b", {"$x$"}, 1},
        {"fence deep in a list",
         "1. a\n   - b\n\n     ```sh\n     echo $P $Q\n     ```\n",
         {"echo $P $Q"},
         0},
        {"a formula may not reach into code", "$a `b$` c$", {"b$"}, 0},
    };
    for (const Case& c : cases) {
        const std::string body = pageBody(c.markdown);
        EXPECT_EQ(codeTexts(body), c.code) << c.name << "\n" << body;
        std::size_t formulas = 0;
        // Closing tags begin with "</math", so each formula is counted once.
        for (std::size_t at = body.find("<math"); at != std::string::npos;
             at = body.find("<math", at + 1)) {
            ++formulas;
        }
        EXPECT_EQ(formulas, c.formulas) << c.name << "\n" << body;
    }
}

// Generated documents of code of every kind among dollar signs and deep indentation: the text
// of each code element of the page is the parser's own.
TEST(CodeRegions, CodeTextsMatchTheParsersOwnHTML) {
    // The seed is fixed, so repeated runs with the same standard library build the same documents
    // and a failure can be reproduced.
    std::mt19937 random(20261219);
    // Gives 0 to n - 1. n must be at least 1, since 0 - 1 would wrap to the largest value.
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const std::vector<std::string> dollars = {"$x$",   "$a_1$", "$5",     "$ y $",
                                              "\\$z$", "$HOME", "$(cmd)", "$\\alpha$"};
    const auto words = [&] {
        std::string out;
        for (std::size_t i = 0, n = 1 + pick(4); i < n; ++i) {
            out += pick(2) ? dollars[pick(dollars.size())] : std::string("word");
            out += ' ';
        }
        return out;
    };
    // The prefix is put before each line except the first, which the caller has to start itself:
    // the quote block passes "> " and also writes it in front. The indentation follows the prefix
    // on all lines.
    const auto fence = [&](const std::string& prefix, const std::string& indent) {
        const std::string marks = std::string(3 + pick(2), pick(2) ? '`' : '~');
        std::string out = indent + marks + (pick(2) ? "sh" : "") + "\n";
        for (std::size_t i = 0, n = 1 + pick(3); i < n; ++i) {
            // Now and then a shorter fence, which closes nothing when the opening one is longer.
            const bool shorter = marks.size() > 3 && pick(3) == 0;
            out += prefix + indent + (shorter ? marks.substr(0, 3) + "\n" + prefix + indent : "") +
                   words() + "\n";
        }
        return out + prefix + indent + marks + "\n";
    };
    // Each entry is a function, so a block picked twice in one document is drawn anew. The
    // indentation of 70 columns occurs both as a block of its own and inside a fence.
    const std::vector<std::function<std::string()>> blocks = {
        [&] { return words() + "`" + words() + "` " + words() + "\n"; },
        [&] { return "    " + words() + "\n    " + words() + "\n"; },
        [&] { return fence("", std::string(pick(4), ' ')); },
        [&] { return "- " + words() + "\n\n" + fence("", "  "); },
        [&] { return "1. " + words() + "\n   - x\n\n" + fence("", "     "); },
        [&] { return "> " + fence("> ", ""); },
        [&] { return "<pre>\n" + words() + "\n</pre>\n"; },
        [&] { return words() + "<code>" + words() + "</code> " + words() + "\n"; },
        [&] { return std::string(70, ' ') + words() + "\n"; },
        [&] { return "```\n" + std::string(70, ' ') + "* * " + words() + "\n```\n"; },
    };
    // Each document has one to six blocks with an empty line between them. The lists are compared
    // whole, so a code element that is missing, added or out of order fails as well as a changed
    // text.
    for (int document = 0; document < 500; ++document) {
        std::string markdown;
        for (std::size_t i = 0, n = 1 + pick(6); i < n; ++i) {
            markdown += blocks[pick(blocks.size())]() + "\n";
        }
        EXPECT_EQ(codeTexts(pageBody(markdown)), codeTexts(cmarkHTML(markdown))) << markdown;
    }
}

TEST(CodeRegions, RegionsOfAText) {
    const std::string text = "a `b$` c\n\n    d$\n\n<code>e$</code> $f\n";
    const MarkdownTree tree = MarkdownTree::parse(text);
    const std::vector<CodeRegions::Region> regions = CodeRegions::of(tree.document(), text);
    const auto inCode = [&](std::size_t at) {
        for (const CodeRegions::Region& r : regions) {
            // Regions are half-open: the byte at the end is already outside.
            if (r.start <= at && at < r.end) return true;
        }
        return false;
    };
    std::vector<bool> dollars;
    for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
        dollars.push_back(inCode(at));
    }
    // In order: the dollar of the code span, of the indented block, of the raw code element, and
    // the one in plain text after it.
    EXPECT_EQ(dollars, (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(inCode(0));
    // The space right behind the closing backtick must not belong to the span.
    EXPECT_FALSE(inCode(text.find(" c")));
    EXPECT_TRUE(CodeRegions::holds(tree.document(), text, "$"));
    // This text has both code and dollar signs, but none of the dollars stands in code.
    const std::string plain = "$a$ `b` <code>c</code>\n\n    d\n\n> $e$\n";
    // The temporary tree lives until the end of the whole expression, and so outlasts the call
    // that reads its document.
    EXPECT_FALSE(CodeRegions::holds(MarkdownTree::parse(plain).document(), plain, "$"));
}
