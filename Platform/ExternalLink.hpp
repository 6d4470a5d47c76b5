#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolva {

// Opens a link outside the application with the desktop's default handler for its scheme.
// Only links whose scheme LinkPolicy lets out (http, https, mailto) are opened; the check is
// made on exactly the text handed to the handler.
struct ExternalLink {
    // Whether `uri` is an absolute URI ("scheme:" first, as RFC 3986 spells a scheme) whose
    // scheme is let out. Nothing is trimmed or decoded first, and a NUL anywhere refuses it.
    static bool isOpenable(std::string_view uri);

    // Hands an openable `uri` to GIO's default handler (never a shell). Returns whether it was
    // handed over and the handler started; false for any other link. Main thread.
    static bool open(std::string_view uri);

    // While a Recording lives, open() appends each link it would hand over to the recording
    // instead of launching anything (tests). One at a time.
    class Recording {
      public:
        Recording();
        ~Recording();
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;
        std::vector<std::string> uris() const;
    };
};

}  // namespace tolva
