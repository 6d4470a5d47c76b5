#pragma once

namespace tolva {

// One input event as the privacy lock's filter sees it, and what becomes of it.
struct LockInput {
    enum class Kind { keyPress, mousePress, scroll };
    // Modifier keys held, reduced to the ones that mean something to a shortcut.
    enum Modifier : unsigned {
        shift = 1u << 0,
        capsLock = 1u << 1,
        control = 1u << 2,
        alt = 1u << 3,
        super = 1u << 4,
        hyper = 1u << 5,
        meta = 1u << 6,
    };
    enum class Key { other, enter, escape };  // enter: Return or the keypad's Enter

    enum class Decision {
        pass,             // the event goes on as if there were no lock
        drop,             // nothing sees the event
        toPasswordField,  // only the lock's password field sees the key
        unlock,           // nothing sees the key; the window's password starts an unlock
    };

    Kind kind = Kind::keyPress;
    unsigned modifiers = 0;  // Modifier bits
    // For a key press: the key's character without modifiers, in lower case (0 when it has
    // none), and whether it is one of the keys the lock itself answers.
    char32_t character = 0;
    Key key = Key::other;
    // The key goes to the lock's password field (it holds the window's keyboard focus).
    bool toPasswordField = false;
};

}  // namespace tolva
