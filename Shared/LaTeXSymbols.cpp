// The symbol tables of the TeX converter. Output characters are written as code points.
#include "Shared/LaTeXSymbols.hpp"

namespace tolva {

// A local static is built on the first call, which the language makes safe when threads race for
// it, and later calls return the same object. Keys and values are views that own no characters, so
// an entry must point at text that outlives the table, as a string literal does. The map is const,
// so look up with find and compare with end(); operator[] won't compile.
const LaTeXSymbols::Table& LaTeXSymbols::greek() {
    // The pairs follow TeX glyph shapes, not Unicode names: \epsilon is the lunate U+03F5 and
    // \varepsilon the plain U+03B5, and likewise \phi is U+03D5 and \varphi U+03C6. Swapping them
    // to match the names would change the letters drawn.
    static const Table table = {
        {"\\alpha", "\u03B1"},    {"\\beta", "\u03B2"},       {"\\gamma", "\u03B3"},
        {"\\delta", "\u03B4"},    {"\\epsilon", "\u03F5"},    {"\\varepsilon", "\u03B5"},
        {"\\zeta", "\u03B6"},     {"\\eta", "\u03B7"},        {"\\theta", "\u03B8"},
        {"\\vartheta", "\u03D1"}, {"\\iota", "\u03B9"},       {"\\kappa", "\u03BA"},
        {"\\lambda", "\u03BB"},   {"\\mu", "\u03BC"},         {"\\nu", "\u03BD"},
        {"\\xi", "\u03BE"},       {"\\pi", "\u03C0"},         {"\\varpi", "\u03D6"},
        {"\\rho", "\u03C1"},      {"\\varrho", "\u03F1"},     {"\\sigma", "\u03C3"},
        {"\\varsigma", "\u03C2"}, {"\\tau", "\u03C4"},        {"\\upsilon", "\u03C5"},
        {"\\phi", "\u03D5"},      {"\\varphi", "\u03C6"},     {"\\chi", "\u03C7"},
        {"\\psi", "\u03C8"},      {"\\omega", "\u03C9"},      {"\\Gamma", "\u0393"},
        {"\\Delta", "\u0394"},    {"\\Theta", "\u0398"},      {"\\Lambda", "\u039B"},
        {"\\Xi", "\u039E"},       {"\\Pi", "\u03A0"},         {"\\Sigma", "\u03A3"},
        {"\\Upsilon", "\u03A5"},  {"\\Phi", "\u03A6"},        {"\\Psi", "\u03A8"},
        {"\\Omega", "\u03A9"},    {"\\ell", "\u2113"},        {"\\hbar", "\u210F"},
        {"\\aleph", "\u2135"},    {"\\Re", "\u211C"},         {"\\Im", "\u2111"},
        {"\\emptyset", "\u2205"}, {"\\varnothing", "\u2205"},
    };
    return table;
}

// Keys keep their backslash, so a command token matches as it stands, in exact case: \rightarrow
// and \Rightarrow are different arrows.
const LaTeXSymbols::Table& LaTeXSymbols::ops() {
    // Values are plain characters, not markup: \& gives a bare "&", which XML text needs as an
    // entity. Synonyms such as \le and \leq repeat the value, so a character can't be mapped back
    // to one command. If a key is entered twice, the first entry stays and the second is dropped
    // without an error.
    static const Table table = {
        {"\\cdot", "\u22C5"},
        {"\\times", "\u00D7"},
        {"\\div", "\u00F7"},
        {"\\pm", "\u00B1"},
        {"\\mp", "\u2213"},
        {"\\ast", "\u2217"},
        {"\\star", "\u22C6"},
        {"\\circ", "\u2218"},
        {"\\bullet", "\u2219"},
        {"\\oplus", "\u2295"},
        {"\\otimes", "\u2297"},
        {"\\leq", "\u2264"},
        {"\\le", "\u2264"},
        {"\\geq", "\u2265"},
        {"\\ge", "\u2265"},
        {"\\neq", "\u2260"},
        {"\\ne", "\u2260"},
        {"\\approx", "\u2248"},
        {"\\equiv", "\u2261"},
        {"\\sim", "\u223C"},
        {"\\simeq", "\u2243"},
        {"\\cong", "\u2245"},
        {"\\propto", "\u221D"},
        {"\\ll", "\u226A"},
        {"\\gg", "\u226B"},
        {"\\infty", "\u221E"},
        {"\\partial", "\u2202"},
        {"\\nabla", "\u2207"},
        {"\\in", "\u2208"},
        {"\\notin", "\u2209"},
        {"\\ni", "\u220B"},
        {"\\subset", "\u2282"},
        {"\\subseteq", "\u2286"},
        {"\\supset", "\u2283"},
        {"\\supseteq", "\u2287"},
        {"\\cup", "\u222A"},
        {"\\cap", "\u2229"},
        {"\\setminus", "\u2216"},
        {"\\forall", "\u2200"},
        {"\\exists", "\u2203"},
        {"\\neg", "\u00AC"},
        {"\\lnot", "\u00AC"},
        {"\\land", "\u2227"},
        {"\\wedge", "\u2227"},
        {"\\lor", "\u2228"},
        {"\\vee", "\u2228"},
        {"\\to", "\u2192"},
        {"\\rightarrow", "\u2192"},
        {"\\leftarrow", "\u2190"},
        {"\\gets", "\u2190"},
        {"\\leftrightarrow", "\u2194"},
        {"\\Rightarrow", "\u21D2"},
        {"\\Leftarrow", "\u21D0"},
        {"\\Leftrightarrow", "\u21D4"},
        {"\\implies", "\u27F9"},
        {"\\iff", "\u27FA"},
        {"\\mapsto", "\u21A6"},
        {"\\uparrow", "\u2191"},
        {"\\downarrow", "\u2193"},
        {"\\ldots", "\u2026"},
        {"\\dots", "\u2026"},
        {"\\cdots", "\u22EF"},
        {"\\vdots", "\u22EE"},
        {"\\ddots", "\u22F1"},
        {"\\perp", "\u27C2"},
        {"\\parallel", "\u2225"},
        {"\\angle", "\u2220"},
        {"\\triangle", "\u25B3"},
        {"\\therefore", "\u2234"},
        {"\\because", "\u2235"},
        {"\\prime", "\u2032"},
        {"\\degree", "\u00B0"},
        {"\\langle", "\u27E8"},
        {"\\rangle", "\u27E9"},
        {"\\lfloor", "\u230A"},
        {"\\rfloor", "\u230B"},
        {"\\lceil", "\u2308"},
        {"\\rceil", "\u2309"},
        {"\\vert", "|"},
        {"\\Vert", "\u2016"},
        {"\\|", "\u2016"},
        {"\\{", "{"},
        {"\\lbrace", "{"},
        {"\\}", "}"},
        {"\\rbrace", "}"},
        {"\\%", "%"},
        {"\\&", "&"},
        {"\\#", "#"},
        {"\\_", "_"},
        {"\\$", "$"},
        {"\\mid", "\u2223"},
        {"\\nmid", "\u2224"},
    };
    return table;
}

// The flag travels with the symbol because scripts are placed differently: the bounds of \sum go
// below and above it, those of \int beside it.
const std::unordered_map<std::string_view, LaTeXSymbols::BigOperator>& LaTeXSymbols::bigOps() {
    static const std::unordered_map<std::string_view, BigOperator> table = {
        {"\\sum", {"\u2211", true}},       {"\\prod", {"\u220F", true}},
        {"\\coprod", {"\u2210", true}},    {"\\bigcup", {"\u22C3", true}},
        {"\\bigcap", {"\u22C2", true}},    {"\\bigoplus", {"\u2A01", true}},
        {"\\bigotimes", {"\u2A02", true}}, {"\\bigvee", {"\u22C1", true}},
        {"\\bigwedge", {"\u22C0", true}},  {"\\int", {"\u222B", false}},
        {"\\iint", {"\u222C", false}},     {"\\iiint", {"\u222D", false}},
        {"\\oint", {"\u222E", false}},
    };
    return table;
}

// Unlike the command tables, the keys have no backslash, so \lim has to be looked up as "lim".
const std::unordered_map<std::string_view, bool>& LaTeXSymbols::funcs() {
    // False still means a known function, one whose scripts go beside the name. Test for presence
    // first, then read the flag: "sin" is found with false, "max" with true, and an unknown name
    // isn't found at all.
    static const std::unordered_map<std::string_view, bool> table = {
        {"sin", false},   {"cos", false},    {"tan", false},    {"cot", false},    {"sec", false},
        {"csc", false},   {"arcsin", false}, {"arccos", false}, {"arctan", false}, {"sinh", false},
        {"cosh", false},  {"tanh", false},   {"log", false},    {"ln", false},     {"lg", false},
        {"exp", false},   {"dim", false},    {"ker", false},    {"deg", false},    {"arg", false},
        {"hom", false},   {"Pr", true},      {"det", true},     {"gcd", true},     {"lim", true},
        {"max", true},    {"min", true},     {"sup", true},     {"inf", true},     {"limsup", true},
        {"liminf", true},
    };
    return table;
}

const LaTeXSymbols::Table& LaTeXSymbols::spaces() {
    // TeX counts 18 mu to the em, so the 3, 4 and 5 mu of \, \: and \; round to 0.17, 0.22 and
    // 0.28em. The width of \! is negative and takes back exactly one \, space.
    static const Table table = {
        {"\\,", "0.17em"}, {"\\:", "0.22em"},  {"\\;", "0.28em"},  {"\\ ", "0.28em"},
        {"\\quad", "1em"}, {"\\qquad", "2em"}, {"\\!", "-0.17em"},
    };
    return table;
}

const LaTeXSymbols::Table& LaTeXSymbols::accents() {
    // These are spacing characters rather than combining marks, so each can stand as an element of
    // its own above the base. Wide and narrow forms share a character, as \hat and \widehat do;
    // whether an accent stretches can't be told from the value.
    static const Table table = {
        {"\\hat", "^"},           {"\\widehat", "^"},   {"\\bar", "\u203E"},
        {"\\overline", "\u203E"}, {"\\vec", "\u2192"},  {"\\overrightarrow", "\u2192"},
        {"\\dot", "\u02D9"},      {"\\ddot", "\u00A8"}, {"\\tilde", "~"},
        {"\\widetilde", "~"},
    };
    return table;
}

const LaTeXSymbols::Table& LaTeXSymbols::variants() {
    // Values must be spelled exactly as MathML defines them for mathvariant. "normal" isn't
    // redundant, since a single-letter identifier is italic by default in MathML.
    static const Table table = {
        {"\\mathrm", "normal"},     {"\\operatorname", "normal"}, {"\\mathit", "italic"},
        {"\\mathbf", "bold"},       {"\\boldsymbol", "bold"},     {"\\bm", "bold"},
        {"\\mathsf", "sans-serif"}, {"\\mathtt", "monospace"},    {"\\mathcal", "script"},
        {"\\mathscr", "script"},    {"\\mathfrak", "fraktur"},    {"\\mathbb", "double-struck"},
    };
    return table;
}

// Looked up by the letter itself, not by a command.
const LaTeXSymbols::Table& LaTeXSymbols::blackboard() {
    // Unicode encodes just these seven double-struck capitals among its letterlike symbols; the
    // others, such as A, lie outside the 16-bit range and have no entry here. A caller must
    // therefore be ready for a letter that isn't found.
    static const Table table = {
        {"R", "\u211D"}, {"N", "\u2115"}, {"Z", "\u2124"}, {"Q", "\u211A"},
        {"C", "\u2102"}, {"P", "\u2119"}, {"H", "\u210D"},
    };
    return table;
}

}  // namespace tolva
