/*
 * Stores settings as text under names chosen by the caller, in a GLib key file kept in memory. The
 * typed templates of the header convert through the `read...` and `write` helpers here and end in
 * `text` or `store`. A change is made and written to disk under the mutex, which also guards the
 * observers and the executor; the notices go out after it is released, through the executor if
 * there is one.
 */
#include "Platform/SettingsStore.hpp"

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

template <typename Number>
std::string format(Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// The name is an owned copy, since the view passed to `observe` need not outlive that call.
struct SettingsStore::Subscription::Observer {
    std::string name;
    std::function<void()> onChange;
    std::atomic<bool> active{true};
};

struct SettingsStore::State {
    std::mutex mutex;
    glib::KeyFile keys{g_key_file_new()};
    std::vector<std::shared_ptr<Subscription::Observer>> observers;
    Executor executor;
};

SettingsStore::Subscription& SettingsStore::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The previous observer has to be ended explicitly, as the list would otherwise keep
        // calling it.
        reset();
        observer_ = std::move(other.observer_);
    }
    return *this;
}

void SettingsStore::Subscription::reset() {
    // Setting the flag also reaches an observer that a queued notice still holds, even if the list
    // or the store is gone.
    if (auto observer = observer_.lock()) observer->active = false;
    observer_.reset();
}

SettingsStore::SettingsStore(std::filesystem::path file)
    : file_(std::move(file)), state_(std::make_shared<State>()) {
    // A missing, unreadable or corrupt file leaves the keys empty: every read gives its default.
    if (!g_key_file_load_from_file(state_->keys.get(), file_.c_str(), G_KEY_FILE_KEEP_COMMENTS,
                                   nullptr)) {
        // Discards whatever the failed load may have left in the key file.
        state_->keys.reset(g_key_file_new());
    }
}

SettingsStore::~SettingsStore() = default;

std::filesystem::path SettingsStore::configFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return config;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : g_get_home_dir()) / ".config";
}

std::optional<std::string> SettingsStore::text(std::string_view name) const {
    // A view need not end in NUL, which the GLib call requires, so the name is copied first.
    const std::string key(name);
    std::lock_guard lock(state_->mutex);
    glib::Chars value(g_key_file_get_string(state_->keys.get(), group, key.c_str(), nullptr));
    if (!value) return std::nullopt;
    return std::string(value.get());
}

std::optional<double> SettingsStore::readNumber(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // All three checks matter: "1e400" is out of range, "14px" leaves characters over, and "inf"
    // parses but is not finite.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads plain decimal text with an optional minus: "-3" is accepted, while "+3" and " 3" give
// none.
std::optional<int> SettingsStore::readInteger(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The match is exact, so "True" or "yes" gives none and the setting's default applies.
std::optional<bool> SettingsStore::readBoolean(std::string_view text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

// The key file keeps text as UTF-8; anything else is stored with U+FFFD in its place.
std::optional<std::string> SettingsStore::write(const std::string& value) {
    if (unicode::isValidUTF8(value)) return value;
    return unicode::toUTF8(unicode::fromUTF8(value));
}

// A number that is not finite would read back as the default anyway.
std::optional<std::string> SettingsStore::write(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return format(value);
}

std::optional<std::string> SettingsStore::write(int value) { return format(value); }

std::optional<std::string> SettingsStore::write(bool value) {
    return std::string(value ? "true" : "false");
}

bool SettingsStore::store(std::string_view name, std::optional<std::string> text) {
    const std::string key(name);
    bool written = true;
    std::vector<std::shared_ptr<Subscription::Observer>> toCall;
    Executor executor;
    {
        std::lock_guard lock(state_->mutex);
        GKeyFile* keys = state_->keys.get();
        glib::Chars old(g_key_file_get_string(keys, group, key.c_str(), nullptr));
        // Equal text, or removing an absent key, ends here without a file write or a notice.
        const bool same = text ? (old && *text == old.get()) : !old;
        if (same) return true;

        if (text) {
            g_key_file_set_string(keys, group, key.c_str(), text->c_str());
        } else {
            g_key_file_remove_key(keys, group, key.c_str(), nullptr);
        }
        gsize length = 0;
        glib::Chars data(g_key_file_to_data(keys, &length, nullptr));
        try {
            std::error_code ignored;
            std::filesystem::create_directories(file_.parent_path(), ignored);
            AtomicFile::write(file_, std::string_view(data.get(), length));
        } catch (const std::system_error&) {
            // The new value stays in memory and observers are still told; only the return value
            // shows the failure.
            written = false;
        }

        std::erase_if(state_->observers, [](const auto& observer) { return !observer->active; });
        for (const auto& observer : state_->observers) {
            if (observer->name == key) toCall.push_back(observer);
        }
        // Copied under the lock so that it can be called without it, even while `setExecutor`
        // installs another.
        executor = state_->executor;
    }
    if (toCall.empty()) return written;
    // Observers run without the lock, so they may read or change settings themselves; one whose
    // subscription ended before its turn is skipped.
    auto notify = [toCall = std::move(toCall)] {
        for (const auto& observer : toCall) {
            if (observer->active) observer->onChange();
        }
    };
    if (executor) {
        // All observers of one change travel in a single notice and run in the order they
        // registered.
        executor(std::move(notify));
    } else {
        notify();
    }
    return written;
}

SettingsStore::Subscription SettingsStore::observe(std::string_view name,
                                                   std::function<void()> onChange) {
    auto observer = std::make_shared<Subscription::Observer>();
    observer->name = std::string(name);
    observer->onChange = std::move(onChange);
    std::lock_guard lock(state_->mutex);
    // `store` prunes only when a text changes, so ended observers are dropped here too.
    std::erase_if(state_->observers, [](const auto& entry) { return !entry->active; });
    state_->observers.push_back(observer);
    return Subscription(observer);
}

// Affects later changes only; a notice already handed over stays with the previous executor.
void SettingsStore::setExecutor(Executor executor) {
    std::lock_guard lock(state_->mutex);
    state_->executor = std::move(executor);
}

}  // namespace tolva
