/*
 * Runs DefaultApp against the real GIO, but on a temporary desktop where two editors compete for
 * the Markdown types. Tests put the defaults into a known state with setDefault, let DefaultApp
 * claim them, and read the result back with opener. The desktop and its defaults list are shared
 * by the whole process, so each test sets the openers it relies on first, and one that breaks the
 * list has to restore it.
 */
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "App/Shell/DefaultApp.hpp"
#include "App/Shell/Settings.hpp"
#include "Platform/Resources.hpp"
#include "tests/Support/TempFolder.hpp"

using tolva::DefaultApp;
using tolva::Settings;
using tolva::testing::readFile;
using tolva::testing::TempFolder;
using tolva::testing::writeFile;

namespace {

// GLib reads the XDG folders once per process, so the whole program runs against one
// temporary desktop, set up before GLib is first used: our entry (the shipped one, started
// with a program that exists here) and another editor for Markdown.
struct Desktop {
    TempFolder root;
    std::filesystem::path config = root / "config";
    std::filesystem::path mimeapps = config / "mimeapps.list";

    Desktop() {
        const auto applications = root / "data" / "applications";
        std::filesystem::create_directories(applications);
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(root / "system");
        std::string entry = readFile(tolva::Resources::path("org.tolvamd.TolvaMd.desktop"));
        const auto exec = entry.find("Exec=tolva-md");
        // The 13 characters are the length of "Exec=tolva-md", so arguments after the program name
        // stay in the line. GIO does not load an entry whose program it cannot find, hence the
        // swap for true.
        if (exec != std::string::npos) entry.replace(exec, 13, "Exec=true");
        writeFile(applications / "org.tolvamd.TolvaMd.desktop", entry);
        writeFile(applications / "other-editor.desktop",
                  "[Desktop Entry]\nType=Application\nName=Other Editor\nExec=true %F\n"
                  "MimeType=text/markdown;text/x-markdown;\n");
        // The system folders point to an empty one, so applications and defaults of the machine
        // running the tests cannot leak in. The desktop name is unset because GIO also looks for
        // defaults lists named after it.
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
    }
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}
// Initialising this constant runs desktop() before main, and so before a test can make GLib read
// the environment. The comma expression discards the reference and yields true.
[[maybe_unused]] const bool prepared = (desktop(), true);

// A failed assertion here leaves only this helper, so the calling test runs on with the old
// default.
void setDefault(const char* id, const char* type) {
    GDesktopAppInfo* info = g_desktop_app_info_new(id);
    ASSERT_NE(info, nullptr) << id;
    ASSERT_TRUE(g_app_info_set_as_default_for_type(G_APP_INFO(info), type, nullptr));
    g_object_unref(info);
}

// An empty string stands for a type without a default, so a comparison with an expected id fails
// cleanly instead of reading a null pointer.
std::string opener(const char* type) {
    GAppInfo* info = g_app_info_get_default_for_type(type, FALSE);
    if (!info) return "";
    std::string id = g_app_info_get_id(info);
    g_object_unref(info);
    return id;
}

constexpr const char* home = "/home/someone";

}  // namespace

// The path is judged after its dots are resolved, and its folder must be an install folder itself,
// not a parent further up. So /usr/bin/../local/bin counts as /usr/local/bin, while
// /usr/local/bin/x/../../bin2 ends as /usr/local/bin2 and is refused. Case matters, and a relative
// path does not count.
TEST(DefaultApp, InstalledCopyIsAnExecutableInAnInstallFolder) {
    struct Case {
        const char* executable;
        bool expected;
    };
    const Case cases[] = {
        {"/usr/bin/tolva-md", true},
        {"/usr/local/bin/tolva-md", true},
        {"/home/someone/.local/bin/tolva-md", true},
        {"/usr/bin/../local/bin/tolva-md", true},
        {"/usr/./bin/tolva-md", true},
        {"/usr/bin/tools/tolva-md", false},
        {"/usr/local/bin/x/../../bin2/tolva-md", false},
        {"/home/someone/Downloads/tolva-md", false},
        {"/home/other/.local/bin/tolva-md", false},
        {"/opt/tolva-md/bin/tolva-md", false},
        {"/USR/BIN/tolva-md", false},
        {"usr/bin/tolva-md", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultApp::isInstalledCopy(c.executable, home), c.expected) << c.executable;
    }
    // A trailing slash on the home folder makes no difference, and an empty home must not turn
    // /.local/bin into an install folder.
    EXPECT_TRUE(DefaultApp::isInstalledCopy("/home/someone/.local/bin/tolva-md", "/home/someone/"));
    EXPECT_FALSE(DefaultApp::isInstalledCopy("/.local/bin/tolva-md", ""));
    EXPECT_EQ(DefaultApp::types(), (std::vector<std::string>{"text/markdown", "text/x-markdown"}));
}

TEST(DefaultApp, MakeDefaultClaimsEveryTypeAndCurrentFollows) {
    setDefault("other-editor.desktop", "text/markdown");
    setDefault("other-editor.desktop", "text/x-markdown");
    ASSERT_TRUE(DefaultApp::current());
    EXPECT_EQ(DefaultApp::current()->id, "other-editor.desktop");
    EXPECT_EQ(DefaultApp::current()->name, "Other Editor");
    EXPECT_FALSE(DefaultApp::isDefault());

    DefaultApp::makeDefault();
    EXPECT_TRUE(DefaultApp::isDefault());
    EXPECT_EQ(DefaultApp::current()->name, "Tolva md");
    EXPECT_EQ(opener("text/x-markdown"), "org.tolvamd.TolvaMd.desktop");

    // When the system cannot record the choice, its error reaches the caller.
    setDefault("other-editor.desktop", "text/markdown");
    const std::string table = readFile(desktop().mimeapps);
    // GIO cannot write its list while a folder holds that name. The saved table is put back
    // afterwards, and setting an unrelated type makes GIO load it again without touching the
    // Markdown types.
    std::filesystem::remove(desktop().mimeapps);
    std::filesystem::create_directory(desktop().mimeapps);
    try {
        DefaultApp::makeDefault();
        ADD_FAILURE() << "no error";
    } catch (const DefaultApp::Error& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
    std::filesystem::remove(desktop().mimeapps);
    writeFile(desktop().mimeapps, table);
    setDefault("other-editor.desktop", "text/x-unrelated");
    EXPECT_EQ(opener("text/markdown"), "other-editor.desktop");
}

// The claim is used up by the first launch from an installed copy, whether it succeeds, fails or
// finds nothing to do. A launch from elsewhere leaves it open, so a later installed launch can
// still make it.
TEST(DefaultApp, FirstLaunchClaimsOnceFromAnInstalledCopy) {
    struct Case {
        const char* name;
        bool claimedBefore;
        bool alreadyDefault;  // for text/markdown only, so a request would show on the other type
        bool claimFails;      // the first launch's request fails
        std::vector<const char*> launches;
        bool claimedAfter;
        const char* markdown;   // opener of text/markdown afterwards
        const char* xMarkdown;  // opener of text/x-markdown afterwards
    };
    const Case cases[] = {
        {"not installed",
         false,
         false,
         false,
         {"/home/someone/Downloads/tolva-md"},
         false,
         "other-editor.desktop",
         "other-editor.desktop"},
        {"not installed, then installed",
         false,
         false,
         false,
         {"/home/someone/Downloads/tolva-md", "/usr/bin/tolva-md"},
         true,
         "org.tolvamd.TolvaMd.desktop",
         "org.tolvamd.TolvaMd.desktop"},
        {"installed, another editor is default",
         false,
         false,
         false,
         {"/usr/local/bin/tolva-md"},
         true,
         "org.tolvamd.TolvaMd.desktop",
         "org.tolvamd.TolvaMd.desktop"},
        {"installed and already default: no request",
         false,
         true,
         false,
         {"/home/someone/.local/bin/tolva-md"},
         true,
         "org.tolvamd.TolvaMd.desktop",
         "other-editor.desktop"},
        {"failed claim is not retried",
         false,
         false,
         true,
         {"/usr/bin/tolva-md", "/usr/bin/tolva-md"},
         true,
         "other-editor.desktop",
         "other-editor.desktop"},
        {"claimed before, installed",
         true,
         false,
         false,
         {"/usr/bin/tolva-md"},
         true,
         "other-editor.desktop",
         "other-editor.desktop"},
        {"claimed before, not installed",
         true,
         false,
         false,
         {"/tmp/tolva-md"},
         true,
         "other-editor.desktop",
         "other-editor.desktop"},
        {"subfolder of an install folder",
         false,
         false,
         false,
         {"/usr/bin/tools/tolva-md"},
         false,
         "other-editor.desktop",
         "other-editor.desktop"},
    };
    for (const Case& c : cases) {
        // Both openers are set again for each row, because the defaults outlive the row while the
        // settings file is new each time.
        setDefault(c.alreadyDefault ? "org.tolvamd.TolvaMd.desktop" : "other-editor.desktop",
                   "text/markdown");
        setDefault("other-editor.desktop", "text/x-markdown");
        TempFolder folder;
        Settings settings(folder / "settings.ini");
        if (c.claimedBefore) settings.setDidClaimDefaultApp(true);

        for (std::size_t i = 0; i < c.launches.size(); ++i) {
            // Only the first launch meets the broken list. The second could succeed, so the other
            // editor still being the opener proves that no second request was made.
            if (c.claimFails && i == 0) {
                // A folder in place of the defaults list makes GIO's write fail.
                const std::string table = readFile(desktop().mimeapps);
                std::filesystem::remove(desktop().mimeapps);
                std::filesystem::create_directory(desktop().mimeapps);
                // The failure must stay inside this call: an exception would end the test before
                // the list is restored.
                DefaultApp::claimOnFirstLaunch(settings, c.launches[i], home);
                std::filesystem::remove(desktop().mimeapps);
                writeFile(desktop().mimeapps, table);
                setDefault("other-editor.desktop", "text/x-unrelated");  // GIO reads the list again
            } else {
                DefaultApp::claimOnFirstLaunch(settings, c.launches[i], home);
            }
        }
        // A second Settings object reads the file, so this checks what was stored and not just
        // what the first object remembers.
        EXPECT_EQ(Settings(folder / "settings.ini").didClaimDefaultApp(), c.claimedAfter) << c.name;
        EXPECT_EQ(opener("text/markdown"), c.markdown) << c.name;
        EXPECT_EQ(opener("text/x-markdown"), c.xMarkdown) << c.name;
    }
}
