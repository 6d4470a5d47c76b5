#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Platform/SettingsStore.hpp"

namespace tolva {

// The application's stored settings, each declared once below (name, type, default, range)
// and kept by a SettingsStore. Names of enumerations (theme, fonts, paper) are kept as stored;
// mapping an unknown name to its default is the business of the enumeration that reads it.
// Observers of a key hear each change of its stored text, through the executor the GUI
// installs (its main loop), else on the thread that made the change. All members are
// thread-safe.
class Settings {
  public:
    // The declarations, in Key order.
    struct Declared {
        static constexpr Setting<std::string> theme{"theme", "latte"};
        static constexpr Setting<std::string> fontText{"fontText", "geist"};
        static constexpr Setting<std::string> fontCode{"fontCode", "geistMono"};
        // Points; the views and the settings window's slider use 13...22.
        static constexpr Setting<double> fontSize{"fontSize", 16, 13, 22};
        static constexpr Setting<std::string> paper{"paper", "a4"};
        // Minutes without input before the lock; 0 never.
        static constexpr Setting<int> lockMinutes{"lockMinutes", 0};
        static constexpr Setting<bool> didClaimDefaultApp{"didClaimDefaultApp", false};
        // The legacy appearance text ("dark" or "light"); read only when present.
        static constexpr Setting<std::string> appearance{"appearance"};
    };

    enum class Key {
        theme,
        fontText,
        fontCode,
        fontSize,
        paper,
        lockMinutes,
        didClaimDefaultApp,
        appearance
    };

    using Subscription = SettingsStore::Subscription;
    using Executor = SettingsStore::Executor;

    // Settings kept in `file` (created with its folder on the first change).
    explicit Settings(std::filesystem::path file) : store_(std::move(file)) {}
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // $XDG_CONFIG_HOME/tolva-md/settings.ini, or ~/.config/tolva-md/settings.ini when the
    // variable is unset, empty or not an absolute path.
    static std::filesystem::path defaultFile();
    // The application's settings, at defaultFile() as it was on first use.
    static Settings& standard();

    const std::filesystem::path& file() const { return store_.file(); }
    // The stored text of a key's name as it appears in the file.
    static std::string_view name(Key key);

    std::string theme() const { return store_.value(Declared::theme); }
    std::string fontText() const { return store_.value(Declared::fontText); }
    std::string fontCode() const { return store_.value(Declared::fontCode); }
    double fontSize() const { return store_.value(Declared::fontSize); }  // a finite number
    std::string paper() const { return store_.value(Declared::paper); }
    int lockMinutes() const { return store_.value(Declared::lockMinutes); }
    bool didClaimDefaultApp() const { return store_.value(Declared::didClaimDefaultApp); }
    // None when absent.
    std::optional<std::string> appearance() const { return store_.stored(Declared::appearance); }

    // Each setter stores the value, tells the key's observers when the stored text changed and
    // writes the file. The value takes effect even when the file cannot be written; the return
    // value says whether it reached the disk (a font size that is not finite is refused).
    bool setTheme(std::string_view value) { return setText(Declared::theme, value); }
    bool setFontText(std::string_view value) { return setText(Declared::fontText, value); }
    bool setFontCode(std::string_view value) { return setText(Declared::fontCode, value); }
    bool setFontSize(double value) { return store_.set(Declared::fontSize, value); }
    bool setPaper(std::string_view value) { return setText(Declared::paper, value); }
    bool setLockMinutes(int value) { return store_.set(Declared::lockMinutes, value); }
    bool setDidClaimDefaultApp(bool value) {
        return store_.set(Declared::didClaimDefaultApp, value);
    }
    bool setAppearance(std::string_view value) { return setText(Declared::appearance, value); }
    // Removes a key, so that it reads as its default again.
    bool remove(Key key) { return store_.store(name(key), std::nullopt); }

    [[nodiscard]] Subscription observe(Key key, std::function<void()> onChange) {
        return store_.observe(name(key), std::move(onChange));
    }
    // From now on notices go through `executor` (the GUI installs MainLoop::invoke once).
    void setExecutor(Executor executor) { store_.setExecutor(std::move(executor)); }

    SettingsStore& store() { return store_; }
    const SettingsStore& store() const { return store_; }

  private:
    bool setText(const Setting<std::string>& setting, std::string_view value) {
        return store_.set(setting, std::string(value));
    }

    SettingsStore store_;
};

}  // namespace tolva
