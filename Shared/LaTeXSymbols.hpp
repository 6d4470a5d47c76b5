#pragma once

#include <string_view>
#include <unordered_map>

namespace tolva {

// The symbol tables of the TeX converter, built once on first use.
struct LaTeXSymbols {
    using Table = std::unordered_map<std::string_view, std::string_view>;
    struct BigOperator {
        std::string_view symbol;
        bool limits;
    };
    static const Table& greek();  // command -> identifier character
    static const Table& ops();    // command -> operator character (also the fence table)
    static const std::unordered_map<std::string_view, BigOperator>& bigOps();
    static const std::unordered_map<std::string_view, bool>& funcs();  // name -> limits
    static const Table& spaces();                                      // command -> mspace width
    static const Table& accents();     // command -> accent character
    static const Table& variants();    // command -> mathvariant value
    static const Table& blackboard();  // letter -> double-struck character
};

}  // namespace tolva
