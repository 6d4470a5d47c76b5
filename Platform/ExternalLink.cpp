/*
 * Checks a link's scheme and then either records the link or launches the desktop's handler for
 * it. open() consults one process-wide record, which a Recording switches on and off and which its
 * mutex guards.
 */
#include "Platform/ExternalLink.hpp"

#include <gio/gio.h>

#include <mutex>

#include "Platform/GLibHandles.hpp"
#include "Platform/LinkPolicy.hpp"

namespace tolva {

namespace {

struct Recorded {
    std::mutex mutex;
    bool active = false;
    std::vector<std::string> uris;
};

Recorded& recorded() {
    static Recorded instance;
    return instance;
}

bool isSchemeStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeCharacter(char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool ExternalLink::isOpenable(std::string_view uri) {
    // c_str() ends at the first NUL, so the handler would otherwise get a shorter text than the
    // one checked here.
    if (uri.find('\0') != std::string_view::npos) return false;
    const std::size_t colon = uri.find(':');
    // A colon was found by the time uri[0] is read, so the text is not empty.
    if (colon == std::string_view::npos || colon == 0 || !isSchemeStart(uri[0])) return false;
    const std::string_view scheme = uri.substr(0, colon);
    for (char c : scheme) {
        if (!isSchemeCharacter(c)) return false;
    }
    return LinkPolicy::allowsScheme(scheme);
}

bool ExternalLink::open(std::string_view uri) {
    if (!isOpenable(uri)) return false;
    const std::string handed(uri);
    {
        // The lock covers only this block and is released before the handler is launched.
        Recorded& record = recorded();
        std::lock_guard lock(record.mutex);
        if (record.active) {
            record.uris.push_back(handed);
            return true;
        }
    }
    GError* raw = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(handed.c_str(), nullptr, &raw);
    // Takes ownership of the error, if there is one, so that it is freed on return.
    const glib::Error error(raw);
    return launched;
}

ExternalLink::Recording::Recording() {
    Recorded& record = recorded();
    std::lock_guard lock(record.mutex);
    record.active = true;
    record.uris.clear();
}

ExternalLink::Recording::~Recording() {
    Recorded& record = recorded();
    std::lock_guard lock(record.mutex);
    record.active = false;
    record.uris.clear();
}

std::vector<std::string> ExternalLink::Recording::uris() const {
    Recorded& record = recorded();
    std::lock_guard lock(record.mutex);
    return record.uris;
}

}  // namespace tolva
