/*
 * Checks the order in which MarkdownWalk steps through a tree, with one step on entering a node
 * and a second on leaving a container. A helper writes each walk as a line of signed short names,
 * which the tests compare with the expected line. Further tests start a walk below the document
 * and run one over a very deep tree.
 */
#include <gtest/gtest.h>

#include <string>

#include "Shared/MarkdownTree.hpp"
#include "Shared/MarkdownWalk.hpp"

using namespace tolva;

namespace {

// Kinds without a case share "?", so a test that has to tell headings or lists apart needs a new
// case here first.
std::string_view shortName(MarkdownKind kind) {
    switch (kind) {
        case MarkdownKind::document:
            return "doc";
        case MarkdownKind::paragraph:
            return "p";
        case MarkdownKind::text:
            return "t";
        case MarkdownKind::emphasis:
            return "em";
        case MarkdownKind::link:
            return "a";
        case MarkdownKind::image:
            return "img";
        case MarkdownKind::blockQuote:
            return "q";
        case MarkdownKind::codeBlock:
            return "code";
        case MarkdownKind::thematicBreak:
            return "hr";
        case MarkdownKind::softBreak:
            return "br";
        case MarkdownKind::table:
            return "table";
        case MarkdownKind::tableRow:
            return "tr";
        case MarkdownKind::tableCell:
            return "td";
        default:
            return "?";
    }
}

// Every step as "+kind" (enter) or "-kind" (exit); entering a node of kind `skip` skips its
// children.
std::string trace(MarkdownNode root, MarkdownKind skip = MarkdownKind::other) {
    std::string out;
    for (MarkdownWalk walk(root); walk.next();) {
        if (!out.empty()) out += ' ';
        out += walk.entering() ? '+' : '-';
        out += shortName(walk.node().kind());
        // The skip comes after the step has been written, so the skipped node still shows its "+".
        // A skipped container also keeps its "-", as in "+img -img", and just the steps between
        // them vanish.
        if (walk.entering() && walk.node().kind() == skip) walk.skipChildren();
    }
    return out;
}

}  // namespace

TEST(MarkdownWalk, EntersEveryNodeAndLeavesEveryContainer) {
    struct Case {
        const char* name;
        const char* markdown;
        MarkdownKind skip;
        const char* steps;
    };
    const Case cases[] = {
        {"empty document", "", MarkdownKind::other, "+doc -doc"},
        {"leaves are only entered", "a\nb\n\n***\n\n    c", MarkdownKind::other,
         "+doc +p +t +br +t -p +hr +code -doc"},
        {"nested containers", "> *a* b", MarkdownKind::other,
         "+doc +q +p +em +t -em +t -p -q -doc"},
        {"a container without children is left too", "[](u) x", MarkdownKind::other,
         "+doc +p +a -a +t -p -doc"},
        {"empty table cell", "| a |\n| - |\n|   |", MarkdownKind::other,
         "+doc +table +tr +td +t -td -tr +tr +td -td -tr -table -doc"},
        {"skipped container is still left", "![alt *x*](i.png) y", MarkdownKind::image,
         "+doc +p +img -img +t -p -doc"},
        {"skipping a leaf goes on with its sibling", "a *b*", MarkdownKind::text,
         "+doc +p +t +em +t -em -p -doc"},
        {"skipping the root ends the walk", "a", MarkdownKind::document, "+doc -doc"},
    };
    for (const Case& c : cases) {
        const MarkdownTree tree = MarkdownTree::parse(c.markdown);
        EXPECT_EQ(trace(tree.document(), c.skip), c.steps) << c.name;
    }
}

TEST(MarkdownWalk, StaysInsideItsRoot) {
    const MarkdownTree tree = MarkdownTree::parse("*a*\n\n> b\n\nc");
    // The quote has a block on either side. Its walk must end with its own "-q" and not run on
    // into the paragraph "c".
    const MarkdownNode quote = tree.document().firstChild().next();
    EXPECT_EQ(trace(quote), "+q +p +t -p -q");
    const MarkdownNode text = quote.firstChild().firstChild();
    EXPECT_EQ(trace(text), "+t");
    // A default-constructed node gives no step at all, so next() must return false on the first
    // call.
    EXPECT_EQ(trace(MarkdownNode()), "");
}

TEST(MarkdownWalk, DeepNestingTakesNoStack) {
    // A walk that called itself for each level would need 200,000 nested calls here. The text node
    // is a leaf and is not left, which is why one step fewer is expected on the way out: 200,003
    // in and 200,002 out.
    const std::size_t depth = 200000;
    std::string markdown(depth, '>');
    markdown += " x";
    const MarkdownTree tree = MarkdownTree::parse(markdown);
    std::size_t entered = 0;
    std::size_t left = 0;
    for (MarkdownWalk walk(tree.document()); walk.next();) {
        ++(walk.entering() ? entered : left);
    }
    EXPECT_EQ(entered, depth + 3);  // the document, the quotes, a paragraph and its text
    EXPECT_EQ(left, depth + 2);
}
