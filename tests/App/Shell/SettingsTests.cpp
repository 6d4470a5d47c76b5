#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "App/Shell/Settings.hpp"
#include "tests/Support/TempFolder.hpp"

using tolva::Settings;
using tolva::testing::readFile;
using tolva::testing::TempFolder;
using tolva::testing::writeFile;

namespace {

struct Values {
    std::string theme, fontText, fontCode;
    double fontSize;
    std::string paper;
    int lockMinutes;
    bool didClaimDefaultApp;
    std::optional<std::string> appearance;
    bool operator==(const Values&) const = default;
};

Values read(const Settings& settings) {
    return {settings.theme(),
            settings.fontText(),
            settings.fontCode(),
            settings.fontSize(),
            settings.paper(),
            settings.lockMinutes(),
            settings.didClaimDefaultApp(),
            settings.appearance()};
}

const Values defaults{"latte", "geist", "geistMono", 16, "a4", 0, false, std::nullopt};

}  // namespace

TEST(Settings, MissingFileReadsDefaultsAndIsNotCreatedByReading) {
    TempFolder folder;
    Settings settings(folder / "tolva-md" / "settings.ini");
    EXPECT_EQ(read(settings), defaults);
    EXPECT_FALSE(std::filesystem::exists(folder / "tolva-md"));
}

TEST(Settings, RoundTripThroughTheFile) {
    TempFolder folder;
    const auto file = folder / "tolva-md" / "settings.ini";
    const Values written{"ink", "new\nYork = [x]", "menlo", 14.5, "letter", 5, true, "dark"};
    {
        Settings settings(file);
        EXPECT_TRUE(settings.setTheme(written.theme));
        EXPECT_TRUE(settings.setFontText(written.fontText));
        EXPECT_TRUE(settings.setFontCode(written.fontCode));
        EXPECT_TRUE(settings.setFontSize(written.fontSize));
        EXPECT_TRUE(settings.setPaper(written.paper));
        EXPECT_TRUE(settings.setLockMinutes(written.lockMinutes));
        EXPECT_TRUE(settings.setDidClaimDefaultApp(written.didClaimDefaultApp));
        EXPECT_TRUE(settings.setAppearance(*written.appearance));
        EXPECT_EQ(read(settings), written);
    }
    Settings reopened(file);
    EXPECT_EQ(read(reopened), written);
    // Written in one step: nothing but the settings file is left in its folder.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"tolva-md"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    EXPECT_TRUE(reopened.remove(Settings::Key::theme));
    EXPECT_EQ(Settings(file).theme(), "latte");
}

TEST(Settings, ValuesThatDoNotReadAsTheirTypeGiveTheDefault) {
    struct Case {
        const char* name;
        const char* file;
        Values expected;
    };
    const Case cases[] = {
        {"numbers as words",
         "[settings]\nfontSize=large\nlockMinutes=five\ndidClaimDefaultApp=yes\n", defaults},
        {"non-finite and fractional", "[settings]\nfontSize=nan\nlockMinutes=2.5\n", defaults},
        {"overflow", "[settings]\nfontSize=1e999\nlockMinutes=99999999999\n", defaults},
        {"readable numbers",
         "[settings]\nfontSize=40\nlockMinutes=-3\ndidClaimDefaultApp=1\n",
         {"latte", "geist", "geistMono", 40, "a4", -3, true, std::nullopt}},
        // Names are kept as stored: the enumeration reading them maps unknown names.
        {"unknown names kept",
         "[settings]\ntheme=coffee\nfontText=Comic\npaper=\nappearance=Dark\n",
         {"coffee", "Comic", "geistMono", 16, "", 0, false, "Dark"}},
        {"other group ignored", "[other]\ntheme=ink\n", defaults},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeFile(folder / "settings.ini", c.file);
        EXPECT_EQ(read(Settings(folder / "settings.ini")), c.expected) << c.name;
    }
}

TEST(Settings, CorruptOrUnreadableFileGivesDefaultsAndIsKeptUntilAChange) {
    TempFolder folder;
    const auto file = folder / "settings.ini";
    const std::string garbage = "theme=ink\n\xFF\xFE not a key file [[[\n";
    writeFile(file, garbage);
    {
        Settings settings(file);
        EXPECT_EQ(read(settings), defaults);
        EXPECT_EQ(settings.theme(), "latte");
        EXPECT_TRUE(settings.setFontSize(16));  // a change, even to the default's value
    }
    Settings rewritten(file);
    EXPECT_EQ(rewritten.fontSize(), 16);
    EXPECT_EQ(rewritten.theme(), "latte");
    EXPECT_EQ(readFile(file).find("not a key file"), std::string::npos);

    // A file that cannot be read at all (here a folder in its place): defaults, and a change
    // still takes effect in memory while the save reports failure.
    const auto blocked = folder / "blocked.ini";
    std::filesystem::create_directory(blocked);
    Settings unreadable(blocked);
    EXPECT_EQ(read(unreadable), defaults);
    EXPECT_FALSE(unreadable.setTheme("plum"));
    EXPECT_EQ(unreadable.theme(), "plum");
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

TEST(Settings, CorruptFileIsNotTouchedByReading) {
    TempFolder folder;
    const auto file = folder / "settings.ini";
    static constexpr char bytes[] = "\x00\x01garbage without a group\n";
    const std::string garbage(bytes, sizeof bytes - 1);
    writeFile(file, garbage);
    const auto before = std::filesystem::last_write_time(file);
    {
        Settings settings(file);
        EXPECT_EQ(read(settings), defaults);
        EXPECT_TRUE(settings.remove(Settings::Key::theme));  // nothing stored: no change
    }
    EXPECT_EQ(readFile(file), garbage);
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
}

TEST(Settings, ObserversHearChangesOfTheirKeyOnly) {
    TempFolder folder;
    Settings settings(folder / "settings.ini");
    std::vector<std::string> heard;
    auto theme = settings.observe(Settings::Key::theme,
                                  [&] { heard.push_back("theme:" + settings.theme()); });
    auto size = settings.observe(Settings::Key::fontSize, [&] {
        heard.push_back("size:" + std::to_string(int(settings.fontSize())));
    });

    settings.setTheme("ink");
    settings.setTheme("ink");  // same stored text: no signal
    settings.setFontSize(18);
    settings.setFontText("charter");  // nobody listens
    settings.remove(Settings::Key::theme);
    size.reset();
    settings.setFontSize(20);
    EXPECT_EQ(heard, (std::vector<std::string>{"theme:ink", "size:18", "theme:latte"}));
}

TEST(Settings, ObserversMayChangeSettingsAndOutliveThem) {
    TempFolder folder;
    Settings::Subscription kept;
    int calls = 0;
    {
        Settings settings(folder / "settings.ini");
        Settings::Subscription self;
        // An observer that writes another key and drops its own subscription.
        self = settings.observe(Settings::Key::paper, [&] {
            ++calls;
            settings.setLockMinutes(7);
            self.reset();
        });
        kept = settings.observe(Settings::Key::lockMinutes, [&] { ++calls; });
        settings.setPaper("letter");
        settings.setPaper("a4");
        EXPECT_EQ(settings.lockMinutes(), 7);
        EXPECT_EQ(calls, 2);
    }
    kept.reset();  // the settings are gone; dropping the subscription is still safe
}

TEST(Settings, DefaultFileFollowsTheConfigurationFolder) {
    struct Case {
        const char* name;
        const char* config;  // nullptr: unset
        const char* expected;
    };
    const Case cases[] = {
        {"absolute", "/tmp/conf", "/tmp/conf/tolva-md/settings.ini"},
        {"unset", nullptr, "/home/someone/.config/tolva-md/settings.ini"},
        {"empty", "", "/home/someone/.config/tolva-md/settings.ini"},
        {"relative ignored", "conf", "/home/someone/.config/tolva-md/settings.ini"},
    };
    const char* oldHome = std::getenv("HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> home =
        oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
    const std::optional<std::string> config =
        oldConfig ? std::optional<std::string>(oldConfig) : std::nullopt;
    setenv("HOME", "/home/someone", 1);
    for (const Case& c : cases) {
        if (c.config) {
            setenv("XDG_CONFIG_HOME", c.config, 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        EXPECT_EQ(Settings::defaultFile(), c.expected) << c.name;
    }
    home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
    config ? setenv("XDG_CONFIG_HOME", config->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}
