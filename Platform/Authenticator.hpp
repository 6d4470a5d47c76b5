#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/SecretText.hpp"

namespace tolva {

// Proves that the person at the keyboard is the account's owner. One attempt at a time; the
// attempt runs wherever the implementation likes, its answer comes back on the main loop.
class Authenticator {
  public:
    struct Result {
        enum class Kind {
            success,      // the password is right and the account may be used
            unavailable,  // no authentication service can be asked
            failed,       // the service said no
            cancelled,    // the attempt was called off on our side
            noAnswer,     // the service ended without saying yes or no
        };
        Kind kind = Kind::noAnswer;
        // The service's own words for `unavailable` and `failed`, when it gave any.
        std::optional<std::string> message;
    };

    virtual ~Authenticator() = default;

    // Starts one attempt with the password, which is wiped once the attempt is over. `done` is
    // called exactly once, on the main loop, never from inside this call.
    virtual void authenticate(SecretText password, std::function<void(Result)> done) = 0;
    // Calls off the running attempt: its answer arrives as `cancelled`. Nothing when idle.
    virtual void cancel() = 0;
};

}  // namespace tolva
