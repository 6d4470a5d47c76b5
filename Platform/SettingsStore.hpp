#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tolva {

// One stored setting as the application declares it: the name it is stored under, its value
// type (std::string, double, int or bool), its default, and for numbers the range that a
// control offers (both ends included; none when `low` equals `high`). The store keeps what is
// written, inside the range or not: readers that need the range clamp with `clamp`.
template <class T>
struct Setting {
    static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, double> ||
                  std::is_same_v<T, int> || std::is_same_v<T, bool>);
    using Value = T;
    using Constant = std::conditional_t<std::is_same_v<T, std::string>, std::string_view, T>;

    std::string_view name;
    Constant fallback{};
    Constant low{};
    Constant high{};

    constexpr bool hasRange() const { return low != high; }
    constexpr T clamp(T value) const requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        if (!hasRange()) return value;
        return value < low ? low : value > high ? high : value;
    }
};

// The user's stored settings: a key file, written in one step after every change, with typed
// reads and writes over the application's declared settings. A read falls back to the
// setting's default when the key is absent or its stored text does not read as the type.
//
// An unreadable or corrupt file reads as all defaults and is left alone until a setting
// changes, which writes a fresh file. Observers of a key hear every change of its stored text:
// through the executor when one is installed (the GUI installs one that runs them on its main
// loop), else at once on the thread that made the change. All members are thread-safe.
class SettingsStore {
  public:
    // Runs a notice: now, or later on the thread it stands for.
    using Executor = std::function<void(std::function<void()>)>;

    // Keeps an observer registered while it lives; movable, unregisters on destruction or
    // reset(). It may outlive the store it came from. A notice already handed to the executor
    // is dropped when its subscription ends before it runs.
    class Subscription {
      public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { reset(); }
        void reset();

      private:
        friend class SettingsStore;
        struct Observer;
        explicit Subscription(std::weak_ptr<Observer> observer) : observer_(std::move(observer)) {}
        std::weak_ptr<Observer> observer_;
    };

    // Settings kept in `file` (created with its folder on the first change).
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // $XDG_CONFIG_HOME, or ~/.config when the variable is unset, empty or not an absolute path.
    static std::filesystem::path configFolder();

    const std::filesystem::path& file() const { return file_; }

    // The stored text under `name`; none when absent.
    std::optional<std::string> text(std::string_view name) const;

    // The value stored for a setting, none when absent or unreadable as its type.
    template <class T>
    std::optional<T> stored(const Setting<T>& setting) const {
        return read<T>(text(setting.name));
    }
    // The value of a setting, its default when none is stored.
    template <class T>
    T value(const Setting<T>& setting) const {
        if (auto v = stored(setting)) return *v;
        return T(setting.fallback);
    }

    // Stores a value, tells the key's observers when the stored text changed and writes the
    // file. The value takes effect even when the file cannot be written; the return value says
    // whether it reached the disk. Text that is not UTF-8 is stored with U+FFFD in place of
    // the bad bytes; a number that is not finite is refused (false, nothing changes).
    template <class T>
    bool set(const Setting<T>& setting, const T& value) {
        std::optional<std::string> text = write(value);
        if (!text) return false;
        return store(setting.name, std::move(text));
    }
    // Removes a key, so that it reads as its default again.
    template <class T>
    bool remove(const Setting<T>& setting) {
        return store(setting.name, std::nullopt);
    }

    // Stores the text under `name` (none removes the key); as `set` otherwise.
    bool store(std::string_view name, std::optional<std::string> text);

    [[nodiscard]] Subscription observe(std::string_view name, std::function<void()> onChange);

    // From now on notices go through `executor` (none: called at once).
    void setExecutor(Executor executor);

  private:
    struct State;

    template <class T>
    static std::optional<T> read(const std::optional<std::string>& text) {
        if (!text) return std::nullopt;
        if constexpr (std::is_same_v<T, std::string>) {
            return text;
        } else if constexpr (std::is_same_v<T, double>) {
            return readNumber(*text);
        } else if constexpr (std::is_same_v<T, int>) {
            return readInteger(*text);
        } else {
            return readBoolean(*text);
        }
    }
    static std::optional<std::string> write(const std::string& value);
    static std::optional<std::string> write(double value);
    static std::optional<std::string> write(int value);
    static std::optional<std::string> write(bool value);
    static std::optional<double> readNumber(std::string_view text);
    static std::optional<int> readInteger(std::string_view text);
    static std::optional<bool> readBoolean(std::string_view text);

    std::filesystem::path file_;
    std::shared_ptr<State> state_;
};

}  // namespace tolva
