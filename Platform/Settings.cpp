/*
 * Keeps the settings as text in an in-memory GLib key file, which is loaded once in the
 * constructor and written back whole on each change. Getters fetch text through `stored` and parse
 * it; setters format their value and end in `store`, which compares, updates, writes and then
 * notifies. One mutex guards the key file and the observer list. The list owns the observers,
 * while a subscription holds only a weak pointer and ends its observer by clearing a flag.
 */
#include "Platform/Settings.hpp"

#include <glib.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Platform/AtomicFile.hpp"
#include "Platform/GLibHandles.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

constexpr const char* group = "settings";

// The whole text must be a number: "12pt" stops at the "p" and gives none, so `fontSize` falls
// back to 16. `from_chars` ignores the locale but accepts "inf" and "nan", hence the finite check.
std::optional<double> readNumber(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    double value = 0;
    const char* end = text->data() + text->size();
    auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Text such as "5.5" stops at the point and a value too large for int reports an error; both give
// none.
std::optional<int> readInteger(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<bool> readBoolean(const std::optional<std::string>& text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

// Without a precision, `to_chars` writes the shortest text that reads back as the same value, so
// 16.0 becomes "16". Equal numbers thus give equal text, which `store` relies on to detect a
// change.
template <typename Number>
std::string format(Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The key file keeps text as UTF-8; anything else is stored with U+FFFD in its place.
std::string validText(std::string_view value) {
    if (unicode::isValidUTF8(value)) return std::string(value);
    return unicode::toUTF8(unicode::fromUTF8(value));
}

}  // namespace

// `active` is atomic because `reset` clears it without taking the mutex.
struct Settings::Subscription::Observer {
    Key key;
    std::function<void()> onChange;
    std::atomic<bool> active{true};
};

struct Settings::State {
    std::mutex mutex;
    glib::KeyFile keys{g_key_file_new()};
    std::vector<std::shared_ptr<Subscription::Observer>> observers;
};

Settings::Subscription& Settings::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // Ends the observer held so far; overwriting the weak pointer alone would leave it active
        // in the list.
        reset();
        observer_ = std::move(other.observer_);
    }
    return *this;
}

// Only marks the observer as ended; the next `observe` or changing `store` drops it from the list.
// It needs no access to the settings, and does not wait for a callback already running on another
// thread.
void Settings::Subscription::reset() {
    if (auto observer = observer_.lock()) observer->active = false;
    observer_.reset();
}

Settings::Settings(std::filesystem::path file)
    : file_(std::move(file)), state_(std::make_shared<State>()) {
    // A missing, unreadable or corrupt file leaves the keys empty: every read gives its default.
    if (!g_key_file_load_from_file(state_->keys.get(), file_.c_str(), G_KEY_FILE_KEEP_COMMENTS,
                                   nullptr)) {
        // Starts from a new key file so that nothing from the failed load is kept.
        state_->keys.reset(g_key_file_new());
    }
}

Settings::~Settings() = default;

std::filesystem::path Settings::defaultFile() {
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        // An empty HOME is treated like an unset one, since it would otherwise give the relative
        // path ".config".
        base = std::filesystem::path(home && *home ? home : g_get_home_dir()) / ".config";
    }
    return base / "tolva-md" / "settings.ini";
}

Settings& Settings::standard() {
    static Settings settings(defaultFile());
    return settings;
}

// These names are the keys in the file, so renaming one makes values stored under the old name
// unreachable.
std::string_view Settings::name(Key key) {
    switch (key) {
        case Key::theme:
            return "theme";
        case Key::fontText:
            return "fontText";
        case Key::fontCode:
            return "fontCode";
        case Key::fontSize:
            return "fontSize";
        case Key::paper:
            return "paper";
        case Key::lockMinutes:
            return "lockMinutes";
        case Key::didClaimDefaultApp:
            return "didClaimDefaultApp";
        case Key::appearance:
            return "appearance";
    }
    return {};
}

std::optional<std::string> Settings::stored(Key key) const {
    std::lock_guard lock(state_->mutex);
    glib::Chars value(
        g_key_file_get_string(state_->keys.get(), group, std::string(name(key)).c_str(), nullptr));
    // Null means there is no value to read. An empty stored text is still a value, so a getter
    // returns it instead of its default.
    if (!value) return std::nullopt;
    return std::string(value.get());
}

std::string Settings::theme() const { return stored(Key::theme).value_or("latte"); }
std::string Settings::fontText() const { return stored(Key::fontText).value_or("geist"); }
std::string Settings::fontCode() const { return stored(Key::fontCode).value_or("geistMono"); }
double Settings::fontSize() const { return readNumber(stored(Key::fontSize)).value_or(16); }
std::string Settings::paper() const { return stored(Key::paper).value_or("a4"); }
int Settings::lockMinutes() const { return readInteger(stored(Key::lockMinutes)).value_or(0); }
bool Settings::didClaimDefaultApp() const {
    return readBoolean(stored(Key::didClaimDefaultApp)).value_or(false);
}
std::optional<std::string> Settings::appearance() const { return stored(Key::appearance); }

bool Settings::setTheme(std::string_view value) { return store(Key::theme, validText(value)); }
bool Settings::setFontText(std::string_view value) {
    return store(Key::fontText, validText(value));
}
bool Settings::setFontCode(std::string_view value) {
    return store(Key::fontCode, validText(value));
}
bool Settings::setPaper(std::string_view value) { return store(Key::paper, validText(value)); }
bool Settings::setAppearance(std::string_view value) {
    return store(Key::appearance, validText(value));
}
bool Settings::setLockMinutes(int value) { return store(Key::lockMinutes, format(value)); }
bool Settings::setDidClaimDefaultApp(bool value) {
    return store(Key::didClaimDefaultApp, value ? "true" : "false");
}
bool Settings::remove(Key key) { return store(key, std::nullopt); }

bool Settings::setFontSize(double value) {
    if (!std::isfinite(value)) return false;  // would read back as the default anyway
    return store(Key::fontSize, format(value));
}

bool Settings::store(Key key, std::optional<std::string> text) {
    const std::string keyName(name(key));
    bool written = true;
    std::vector<std::shared_ptr<Subscription::Observer>> toCall;
    {
        // Held through the file write too, so that files are written in the same order as the
        // changes they contain.
        std::lock_guard lock(state_->mutex);
        GKeyFile* keys = state_->keys.get();
        glib::Chars old(g_key_file_get_string(keys, group, keyName.c_str(), nullptr));
        // Compares stored text, not effective values: storing "latte" when `theme` is absent is a
        // change although it reads the same, while removing an absent key is not.
        const bool same = text ? (old && *text == old.get()) : !old;
        if (same) return true;

        if (text) {
            g_key_file_set_string(keys, group, keyName.c_str(), text->c_str());
        } else {
            g_key_file_remove_key(keys, group, keyName.c_str(), nullptr);
        }
        gsize length = 0;
        glib::Chars data(g_key_file_to_data(keys, &length, nullptr));
        try {
            // A failure to create the folder is not reported here; the write that follows decides
            // the result.
            std::error_code ignored;
            std::filesystem::create_directories(file_.parent_path(), ignored);
            AtomicFile::write(file_, std::string_view(data.get(), length));
        } catch (const std::system_error&) {
            written = false;
        }

        std::erase_if(state_->observers, [](const auto& observer) { return !observer->active; });
        for (const auto& observer : state_->observers) {
            // The shared pointer keeps the observer alive after the lock is released, when another
            // thread may drop it from the list.
            if (observer->key == key) toCall.push_back(observer);
        }
    }
    // Observers run without the lock, so they may read or change settings themselves.
    for (const auto& observer : toCall) {
        // Checked again at each turn, because an earlier callback or another thread may have ended
        // this subscription meanwhile.
        if (observer->active) observer->onChange();
    }
    return written;
}

Settings::Subscription Settings::observe(Key key, std::function<void()> onChange) {
    auto observer = std::make_shared<Subscription::Observer>();
    observer->key = key;
    observer->onChange = std::move(onChange);
    std::lock_guard lock(state_->mutex);
    // Pruning here as well keeps ended observers from piling up while no setting changes.
    std::erase_if(state_->observers, [](const auto& entry) { return !entry->active; });
    state_->observers.push_back(observer);
    // The list keeps the observer alive, but the caller must keep the result: destroying it ends
    // the observation.
    return Subscription(observer);
}

}  // namespace tolva
