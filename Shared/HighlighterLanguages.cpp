// The highlighter's word lists and its table of languages.

#include <array>

#include "Shared/Highlighter.hpp"

namespace tolva {

namespace {

// Turns a language name into the rules that steer the scan. The space-separated lists are split by
// `words` into hash sets, each set goes into a Spec, and `spec` finds the Spec through a table in
// which many names can share one. Sets, Specs and table are function-local statics, built on first
// use and unchanged afterwards, so returned references and pointers stay valid between calls.
// Adjacent literals are joined by the compiler, so a list line without its trailing space would
// fuse two words: "class " and "struct" would become "classstruct".
constexpr std::string_view cLikeWords =
    "if else for while do switch case break continue return default new delete this super class "
    "struct enum interface extends implements import export from package public private protected "
    "static final const let var func fn function async await try catch throw throws finally in is "
    "as of typeof instanceof void null nil true false self where guard defer init extension "
    "protocol mut impl pub use mod match loop type trait yield with int float double char bool "
    "boolean string long short unsigned signed namespace using template typename override open "
    "internal lazy some any inout operator subscript get set val object data fun when Self";

// Looked up as written, because the Python rules leave `caseInsensitive` off: True is a keyword,
// true is not. The keyword check comes before the type check, so the capital of None does not make
// it a type.
constexpr std::string_view pythonWords =
    "False None True and as assert async await break class continue def del elif else except "
    "finally for from global if import in is lambda nonlocal not or pass raise return try while "
    "with yield self match case";

constexpr std::string_view shellWords =
    "if then else elif fi for while until do done case esac in function select time return exit "
    "export local readonly unset set echo cd source alias true false sudo";

constexpr std::string_view rubyWords =
    "def end class module if elsif else unless while until for in do begin rescue ensure return "
    "yield self nil true false and or not then case when require include extend attr_accessor "
    "puts lambda proc";

// These must stay lower case: with `caseInsensitive` set, the scan turns SELECT into select before
// the lookup, so an entry with a capital could never match.
constexpr std::string_view sqlWords =
    "select from where and or not insert into values update set delete create table alter drop "
    "index join left right inner outer on group by order having limit offset as distinct union "
    "all null is in like between case when then else end primary key foreign references default "
    "unique constraint with returning asc desc";

constexpr std::string_view jsonWords = "true false null";
constexpr std::string_view yamlWords = "true false null yes no on off";
// Listed without "!", which is not a word character: in "!important" the plain run ends after "!"
// and the word is looked up alone.
constexpr std::string_view cssWords = "important";

}  // namespace

Highlighter::WordSet Highlighter::words(std::string_view list) {
    WordSet set;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(' ', start);
        // The end of the list closes the last word; `start` then becomes size + 1 and the loop
        // ends. Two spaces in a row give a piece with end == start, which the next test drops.
        if (end == std::string_view::npos) end = list.size();
        if (end > start) set.emplace(list.substr(start, end - start));
        start = end + 1;
    }
    return set;
}

const Highlighter::WordSet& Highlighter::cLike() {
    // Initialisation of a local static is thread-safe, so concurrent first calls still share one
    // set.
    static const WordSet set = words(cLikeWords);
    return set;
}

const Highlighter::WordSet& Highlighter::python() {
    static const WordSet set = words(pythonWords);
    return set;
}

const Highlighter::WordSet& Highlighter::shell() {
    static const WordSet set = words(shellWords);
    return set;
}

const Highlighter::WordSet& Highlighter::ruby() {
    static const WordSet set = words(rubyWords);
    return set;
}

const Highlighter::WordSet& Highlighter::sql() {
    static const WordSet set = words(sqlWords);
    return set;
}

const Highlighter::Spec* Highlighter::spec(std::u16string_view name) {
    // Designated initialisers must keep the order in which Spec declares its fields; those left
    // out keep their defaults. The backtick among the quotes allows strings over several lines,
    // since the scan ends other quoted strings at a line feed.
    static const Spec cFamily{.keywords = cLike(),
                              .line = {u"//"},
                              .block = Spec::Delimiters{u"/*", u"*/"},
                              .quotes = u"\"'`",
                              .types = true};
    static const Spec pythonFamily{.keywords = python(),
                                   .line = {u"#"},
                                   .quotes = u"\"'",
                                   .tripleQuotes = true,
                                   .types = true};
    // `dollarVars` acts outside strings only: ${HOME} is one variable run, but within "${HOME}"
    // the quote rule has already taken everything.
    static const Spec shellFamily{
        .keywords = shell(), .line = {u"#"}, .quotes = u"\"'", .dollarVars = true};
    static const Spec rubyFamily{
        .keywords = ruby(), .line = {u"#"}, .quotes = u"\"'", .types = true};
    static const Spec sqlFamily{.keywords = sql(),
                                .line = {u"--"},
                                .block = Spec::Delimiters{u"/*", u"*/"},
                                .quotes = u"\"'`",
                                .caseInsensitive = true};
    // With `jsonKeys`, {"a": "b"} gives "a" the type class and "b" the string class; spaces and
    // tabs may stand before the colon.
    static const Spec jsonFamily{.keywords = words(jsonWords),
                                 .line = {u"//"},
                                 .block = Spec::Delimiters{u"/*", u"*/"},
                                 .quotes = u"\"",
                                 .jsonKeys = true};
    static const Spec yamlFamily{.keywords = words(yamlWords), .line = {u"#"}, .quotes = u"\"'"};
    // `types` stays off, so a capitalised value such as Arial is plain text, while rgb in "rgb("
    // is still classed as a function.
    static const Spec cssFamily{.keywords = words(cssWords),
                                .line = {u"//"},
                                .block = Spec::Delimiters{u"/*", u"*/"},
                                .quotes = u"\"'"};

    // Neither member owns anything: names view string literals and pointers lead to the static
    // Specs above, so both outlive the table.
    struct Entry {
        std::u16string_view name;
        const Spec* spec;
    };
    static const std::array entries = {
        Entry{u"swift", &cFamily},       Entry{u"js", &cFamily},
        Entry{u"javascript", &cFamily},  Entry{u"jsx", &cFamily},
        Entry{u"ts", &cFamily},          Entry{u"typescript", &cFamily},
        Entry{u"tsx", &cFamily},         Entry{u"java", &cFamily},
        Entry{u"kotlin", &cFamily},      Entry{u"kt", &cFamily},
        Entry{u"c", &cFamily},           Entry{u"h", &cFamily},
        Entry{u"cpp", &cFamily},         Entry{u"c++", &cFamily},
        Entry{u"cc", &cFamily},          Entry{u"hpp", &cFamily},
        Entry{u"cs", &cFamily},          Entry{u"csharp", &cFamily},
        Entry{u"go", &cFamily},          Entry{u"golang", &cFamily},
        Entry{u"rust", &cFamily},        Entry{u"rs", &cFamily},
        Entry{u"php", &cFamily},         Entry{u"dart", &cFamily},
        Entry{u"scala", &cFamily},       Entry{u"objc", &cFamily},
        Entry{u"objective-c", &cFamily}, Entry{u"zig", &cFamily},
        Entry{u"solidity", &cFamily},    Entry{u"py", &pythonFamily},
        Entry{u"python", &pythonFamily}, Entry{u"sh", &shellFamily},
        Entry{u"bash", &shellFamily},    Entry{u"zsh", &shellFamily},
        Entry{u"shell", &shellFamily},   Entry{u"console", &shellFamily},
        Entry{u"fish", &shellFamily},    Entry{u"rb", &rubyFamily},
        Entry{u"ruby", &rubyFamily},     Entry{u"sql", &sqlFamily},
        Entry{u"json", &jsonFamily},     Entry{u"jsonc", &jsonFamily},
        Entry{u"json5", &jsonFamily},    Entry{u"yaml", &yamlFamily},
        Entry{u"yml", &yamlFamily},      Entry{u"toml", &yamlFamily},
        Entry{u"ini", &yamlFamily},      Entry{u"css", &cssFamily},
        Entry{u"scss", &cssFamily},
    };
    for (const Entry& entry : entries) {
        // The comparison is exact, so the caller has to lower-case the name first, as `html` and
        // `tokens` do.
        if (entry.name == name) return entry.spec;
    }
    // For an unlisted or empty name `html` falls back to escaped text and `tokens` to an empty
    // list.
    return nullptr;
}

}  // namespace tolva
