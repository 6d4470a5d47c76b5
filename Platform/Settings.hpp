#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolva {

// The user's stored settings: a key file, written in one step after every change, with typed
// reads that fall back to each key's default when the key is absent or its stored text does
// not read as the key's type. Names of enumerations (theme, fonts, paper) are kept as stored;
// mapping an unknown name to its default is the business of the enumeration that reads it.
//
// An unreadable or corrupt file reads as all defaults and is left alone until a setting
// changes, which writes a fresh file. Observers of a key are called after each change of its
// stored text, on the thread that made the change (the GUI hops to its main loop itself).
// All members are thread-safe.
class Settings {
  public:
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

    // Keeps an observer registered while it lives; movable, unregisters on destruction or
    // reset(). It may outlive the settings it came from.
    class Subscription {
      public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { reset(); }
        void reset();

      private:
        friend class Settings;
        struct Observer;
        explicit Subscription(std::weak_ptr<Observer> observer) : observer_(std::move(observer)) {}
        std::weak_ptr<Observer> observer_;
    };

    // Settings kept in `file` (created with its folder on the first change).
    explicit Settings(std::filesystem::path file);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // $XDG_CONFIG_HOME/tolva-md/settings.ini, or ~/.config/tolva-md/settings.ini when the
    // variable is unset, empty or not an absolute path.
    static std::filesystem::path defaultFile();
    // The application's settings, at defaultFile() as it was on first use.
    static Settings& standard();

    const std::filesystem::path& file() const { return file_; }
    // The stored text of a key's name as it appears in the file.
    static std::string_view name(Key key);

    std::string theme() const;        // "latte"
    std::string fontText() const;     // "geist"
    std::string fontCode() const;     // "geistMono"
    double fontSize() const;          // 16 (a finite number)
    std::string paper() const;        // "a4"
    int lockMinutes() const;          // 0 (never)
    bool didClaimDefaultApp() const;  // false
    // The legacy appearance text ("dark" or "light"), none when absent.
    std::optional<std::string> appearance() const;

    // Each setter stores the value, tells the key's observers when the stored text changed and
    // writes the file. The value takes effect even when the file cannot be written; the return
    // value says whether it reached the disk.
    bool setTheme(std::string_view value);
    bool setFontText(std::string_view value);
    bool setFontCode(std::string_view value);
    bool setFontSize(double value);
    bool setPaper(std::string_view value);
    bool setLockMinutes(int value);
    bool setDidClaimDefaultApp(bool value);
    bool setAppearance(std::string_view value);
    // Removes a key, so that it reads as its default again.
    bool remove(Key key);

    [[nodiscard]] Subscription observe(Key key, std::function<void()> onChange);

  private:
    struct State;
    std::optional<std::string> stored(Key key) const;
    bool store(Key key, std::optional<std::string> text);

    std::filesystem::path file_;
    std::shared_ptr<State> state_;
};

}  // namespace tolva
