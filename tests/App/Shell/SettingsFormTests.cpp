#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "App/Shell/Settings.hpp"
#include "App/Shell/SettingsForm.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

using testing::TempFolder;
using testing::writeFile;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SettingsFormTest, SizesClampForTheEditorsAndStayDrawableForTheSample) {
    struct Case {
        const char* name;
        double stored;
        const char* label;
        double fontSize;  // of the form's fonts, as the editors use it
        double textSample;
        double codeSample;
    };
    const Case cases[] = {
        {"default", 16, "16 pt", 16, 16, 14},
        {"fraction dropped", 16.7, "16 pt", 16.7, 16.7, 14.7},
        {"below the range", 12, "12 pt", 13, 12, 12},
        {"lowest", 13, "13 pt", 13, 13, 12},
        {"highest", 22, "22 pt", 22, 22, 20},
        {"above the range", 23, "23 pt", 22, 23, 20},
        {"negative fraction", -0.5, "0 pt", 13, 13, 12},
        {"zero", 0, "0 pt", 13, 13, 12},
        {"negative", -40, "-40 pt", 13, 13, 12},
        {"too large to draw", 5000, "5000 pt", 22, 22, 20},
        {"beyond an integer", 1e300, "22 pt", 22, 22, 20},
        {"beyond an integer, negative", -1e300, "13 pt", 13, 13, 12},
        {"infinite", inf, "22 pt", 22, 22, 20},
        {"negative infinity", -inf, "13 pt", 13, 13, 12},
        {"not a number", nan, "16 pt", 16, 16, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsForm::sizeLabel(c.stored), c.label);
        EXPECT_EQ(SettingsForm::fonts("geist", "geistMono", c.stored).size, c.fontSize);
        EXPECT_EQ(SettingsForm::sampleTextSize(c.stored), c.textSample);
        EXPECT_NEAR(SettingsForm::sampleCodeSize(c.stored), c.codeSample, 1e-9);
    }
}

TEST(SettingsFormTest, FontsFromStoredNames) {
    struct Case {
        const char* text;
        const char* code;
        TextFont textFace;
        CodeFont codeFace;
    };
    const Case cases[] = {
        {"charter", "menlo", TextFont::charter, CodeFont::menlo},
        {"system", "sfMono", TextFont::system, CodeFont::sfMono},
        {"Charter", "", TextFont::geist, CodeFont::geistMono},
        {"comic", "geistmono", TextFont::geist, CodeFont::geistMono},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "/" + c.code);
        const FontSettings fonts = SettingsForm::fonts(c.text, c.code, 18);
        EXPECT_EQ(fonts.text, c.textFace);
        EXPECT_EQ(fonts.code, c.codeFace);
        EXPECT_EQ(fonts.size, 18);
    }
}

TEST(SettingsFormTest, PickerEntriesAndTheirStoredValues) {
    using Text = SettingsForm::Option<std::string>;
    EXPECT_EQ(SettingsForm::textFonts(), (std::vector<Text>{{"Geist", "geist"},
                                                            {"SF Pro", "system"},
                                                            {"New York", "newYork"},
                                                            {"Charter", "charter"},
                                                            {"Avenir Next", "avenir"}}));
    EXPECT_EQ(SettingsForm::codeFonts(),
              (std::vector<Text>{
                  {"Geist Mono", "geistMono"}, {"SF Mono", "sfMono"}, {"Menlo", "menlo"}}));
    EXPECT_EQ(SettingsForm::papers(), (std::vector<Text>{{"A4", "a4"}, {"Letter", "letter"}}));
    EXPECT_EQ(SettingsForm::lockPeriods(),
              (std::vector<SettingsForm::Option<int>>{{"Never", 0},
                                                      {"1 min", 1},
                                                      {"5 min", 5},
                                                      {"15 min", 15},
                                                      {"30 min", 30},
                                                      {"60 min", 60}}));

    // The chosen entry is the one storing exactly the stored value; none for anything else.
    EXPECT_EQ(SettingsForm::chosen(SettingsForm::textFonts(), std::string("newYork")), 2u);
    EXPECT_EQ(SettingsForm::chosen(SettingsForm::textFonts(), std::string("NewYork")),
              std::nullopt);
    EXPECT_EQ(SettingsForm::chosen(SettingsForm::papers(), std::string("letter")), 1u);
    EXPECT_EQ(SettingsForm::chosen(SettingsForm::lockPeriods(), 15), 3u);
    EXPECT_EQ(SettingsForm::chosen(SettingsForm::lockPeriods(), 7), std::nullopt);
}

TEST(SettingsFormTest, ExactlyTheStoredThemesCardIsSelected) {
    struct Case {
        const char* stored;
        std::optional<const char*> appearance;
        const char* selected;
    };
    const Case cases[] = {
        {"latte", std::nullopt, "Latte"}, {"ink", std::nullopt, "Ink"},
        {"sky", std::nullopt, "Sky"},     {"Ink", std::nullopt, "Latte"},
        {"", std::nullopt, "Latte"},      {"coffee", "dark", "Roast"},
        {"coffee", "Dark", "Latte"},      {"coffee", std::nullopt, "Latte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.appearance.value_or("(none)"));
        TempFolder folder;
        Settings settings(folder / "settings.ini");
        settings.setTheme(c.stored);
        if (c.appearance) settings.setAppearance(*c.appearance);
        const AppTheme chosen = AppTheme::resolve(settings);
        std::vector<std::string> selected;
        std::vector<std::string> names;
        for (const auto* group : {&AppTheme::light(), &AppTheme::dark()}) {
            for (const SettingsForm::Swatch& card : SettingsForm::swatches(*group, chosen)) {
                names.push_back(card.name);
                if (card.selected) selected.push_back(card.name);
            }
        }
        EXPECT_EQ(selected, std::vector<std::string>{c.selected});
        EXPECT_EQ(names, (std::vector<std::string>{"Latte", "Paper", "Matcha", "Snow", "Rose",
                                                   "Sky", "Roast", "Espresso", "Midnight",
                                                   "Graphite", "Forest", "Plum", "Ink"}));
    }
}

TEST(SettingsFormTest, StatusLineOfEveryReleaseCheckState) {
    using Kind = SettingsForm::Status::Kind;
    struct Case {
        const char* name;
        UpdateChecker::State state;
        Kind kind;
        const char* text;
        bool spinner;
        bool canCheck;
        std::optional<std::string> download;
        std::optional<std::string> notes;
    };
    const std::string page = "https://github.com/o/n/releases/tag/v1.5";
    const std::string image = "https://github.com/o/n/releases/download/v1.5/Tolva.dmg";
    const Case cases[] = {
        {"idle", UpdateChecker::Idle{}, Kind::idle, "Checks GitHub for a newer signed release.",
         false, true, std::nullopt, std::nullopt},
        {"checking", UpdateChecker::Checking{}, Kind::checking, "Checking\u2026", true, false,
         std::nullopt, std::nullopt},
        {"up to date", UpdateChecker::UpToDate{"1.4.1"}, Kind::upToDate,
         "Tolva md 1.4.1 is up to date.", false, true, std::nullopt, std::nullopt},
        {"available with an image", UpdateChecker::Available{"1.5", page, image}, Kind::available,
         "Version 1.5 is available.", false, true, image, page},
        {"available without an image", UpdateChecker::Available{"1.5", page, std::nullopt},
         Kind::available, "Version 1.5 is available.", false, true, page, page},
        {"failed", UpdateChecker::Failed{"GitHub answered 500. Try again later."}, Kind::failed,
         "GitHub answered 500. Try again later.", false, true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsForm::Status status = SettingsForm::status(c.state);
        EXPECT_EQ(status.kind, c.kind);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.spinner, c.spinner);
        EXPECT_EQ(status.download, c.download);
        EXPECT_EQ(status.notes, c.notes);
        EXPECT_EQ(SettingsForm::canCheck(c.state), c.canCheck);
    }
}

TEST(SettingsFormTest, DefaultAppSentence) {
    struct Case {
        const char* name;
        std::optional<DefaultApp::Application> current;
        const char* text;
        bool isDefault;
    };
    const Case cases[] = {
        {"this application", DefaultApp::Application{"org.tolvamd.TolvaMd.desktop", "Tolva md"},
         "Tolva md opens your Markdown files.", true},
        {"another editor", DefaultApp::Application{"org.example.Other.desktop", "Other Editor"},
         "Markdown files open with Other Editor.", false},
        {"another without a name", DefaultApp::Application{"org.example.Other.desktop", ""},
         "Markdown files open with org.example.Other.", false},
        {"a look-alike name",
         DefaultApp::Application{"org.tolvamd.TolvaMd.Preview.desktop", "Tolva md"},
         "Markdown files open with Tolva md.", false},
        {"none", std::nullopt, "Markdown files open with no app.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsForm::defaultAppText(c.current), c.text);
        EXPECT_EQ(SettingsForm::isDefaultApp(c.current), c.isDefault);
    }
}

TEST(SettingsFormTest, VersionAndTexts) {
    EXPECT_EQ(SettingsForm::versionText("1.2", "34"), "Version 1.2 (34)");
    EXPECT_EQ(SettingsForm::themeName(AppTheme::latte), "Latte");
    EXPECT_EQ(SettingsForm::inlineCodeMarkup("Open with `tolva notes.md` (it's <new> & `a<b`)."),
              "Open with <tt>tolva notes.md</tt> (it&#39;s &lt;new&gt; &amp; <tt>a&lt;b</tt>).");
    EXPECT_EQ(SettingsForm::inlineCodeMarkup("one ` left"), "one ` left");
}

// The arguments a POSIX shell hands to each `sudo` of the command, one per bracket.
std::string shellArguments(const std::string& command) {
    TempFolder folder;
    writeFile(folder / "run.sh",
              "sudo() { for a in \"$@\"; do printf '[%s]' \"$a\"; done; printf '\\n'; }\n" +
                  command + "\n");
    const std::string run = "sh '" + (folder / "run.sh").string() + "'";
    std::FILE* pipe = ::popen(run.c_str(), "r");
    if (!pipe) return "(no shell)";
    std::string out;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(SettingsFormTest, InstallCommandKeepsTheToolPathOneShellArgument) {
    struct Case {
        const char* prefix;
        const char* command;
        const char* link;  // what the shell hands to `ln` as the tool's path
    };
    const Case cases[] = {
        {"/usr",
         "sudo mkdir -p /usr/local/bin && sudo ln -sf '/usr/libexec/tolva-md/tolva' "
         "/usr/local/bin/tolva",
         "/usr/libexec/tolva-md/tolva"},
        {"/opt/Team's Apps",
         "sudo mkdir -p /usr/local/bin && sudo ln -sf '/opt/Team'\\''s "
         "Apps/libexec/tolva-md/tolva' "
         "/usr/local/bin/tolva",
         "/opt/Team's Apps/libexec/tolva-md/tolva"},
        {"/opt/''", nullptr, "/opt/''/libexec/tolva-md/tolva"},
        {"/opt/x' ; echo injected '", nullptr, "/opt/x' ; echo injected '/libexec/tolva-md/tolva"},
        {"/opt/$HOME `id` \"q\" \\n *", nullptr,
         "/opt/$HOME `id` \"q\" \\n */libexec/tolva-md/tolva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::string command = SettingsForm::installCommand(c.prefix);
        if (c.command) {
            EXPECT_EQ(command, c.command);
        }
        EXPECT_EQ(shellArguments(command), std::string("[mkdir][-p][/usr/local/bin]\n[ln][-sf][") +
                                               c.link + "][/usr/local/bin/tolva]\n");
    }
}

TEST(SettingsFormTest, PrefixOfTheRunningProgram) {
    EXPECT_EQ(SettingsForm::prefixOf("/usr/bin/tolva-md"), "/usr");
    EXPECT_EQ(SettingsForm::prefixOf("/home/me/.local/bin/tolva-md"), "/home/me/.local");
    EXPECT_EQ(SettingsForm::prefixOf("/opt/tolva/bin/../bin/tolva-md"), "/opt/tolva");
    EXPECT_EQ(SettingsForm::toolPath("/usr"), "/usr/libexec/tolva-md/tolva");
}

}  // namespace
}  // namespace tolva
