#pragma once

namespace tolva {

// A key press as the live editor's key routing sees it: which key (only the ones it may take
// over are told apart) and the modifiers held.
struct KeyPress {
    enum class Key { other, enter, tab, backtab, letter };
    enum Modifier : unsigned {
        shift = 1u << 0,
        control = 1u << 1,
        alt = 1u << 2,
        super = 1u << 3,
        hyper = 1u << 4,
        meta = 1u << 5,
        capsLock = 1u << 6,
    };

    Key key = Key::other;
    char32_t letter = 0;  // Key::letter: the character of the key, lower-cased
    unsigned modifiers = 0;
};

}  // namespace tolva
