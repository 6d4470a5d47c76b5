// The application with real windows under a display server: which windows a launch opens,
// what it reports, and how quitting goes through the windows.
#include <gtest/gtest.h>
#include <gtkmm/init.h>

#include <cstdio>
#include <memory>

#include "App/Shell/Gtk/DocumentWindow.hpp"
#include "App/Shell/Gtk/TolvaMdApplication.hpp"
#include "App/Shell/SessionStore.hpp"
#include "App/Shell/Settings.hpp"
#include "tests/Support/GtkTesting.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

using testing::dialogText;
using testing::spinUntil;
using testing::TempFolder;
using testing::writeFile;

// Holds the stores in a temporary folder and starts the application on demand. Tests can therefore
// fill the session and the drafts before a launch reads them, and look at both again afterwards.
class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_ = std::make_unique<Settings>(folder_ / "config" / "settings.ini");
        session_ = std::make_unique<SessionStore>(folder_ / "state" / "session.json");
        drafts_ = std::make_unique<DraftStore>(folder_ / "state" / "drafts");
    }
    // Open dialogs are cancelled before their windows are destroyed, and the loop then runs so
    // that the closing finishes while the application still exists. The stores are members and go
    // last.
    void TearDown() override {
        for (auto* dialog : testing::messageDialogs()) dialog->response(GTK_RESPONSE_CANCEL);
        if (app_) {
            for (DocumentWindow* window : app_->documentWindows()) window->destroy();
        }
        testing::spinFor(std::chrono::milliseconds(50));
        app_.reset();
    }

    // The application, started but not running its own loop; the test spins the loop.
    TolvaMdApplication& app() {
        if (!app_) {
            app_ = TolvaMdApplication::create(*settings_, *session_, *drafts_);
            // One application per test; the objects each exports on the bus must not meet.
            static int number = 0;
            app_->set_id(std::string(TolvaMdApplication::applicationId) + ".Test" +
                         std::to_string(++number));
            // Must precede registering, where GTK would otherwise look for a running instance with
            // the same id.
            app_->set_flags(app_->get_flags() | Gio::Application::Flags::NON_UNIQUE);
            app_->register_application();
        }
        return *app_;
    }
    // The titles in the order of the application's window list. A leading "*" marks unsaved
    // changes, so one comparison covers which windows are open, their order and their state.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (DocumentWindow* window : app().documentWindows()) out.push_back(window->get_title());
        return out;
    }

    TempFolder folder_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<SessionStore> session_;
    std::unique_ptr<DraftStore> drafts_;
    Glib::RefPtr<TolvaMdApplication> app_;
};

TEST_F(ApplicationTest, EveryCommandIsAnActionWithItsKeys) {
    struct Case {
        const char* action;
        const char* keys;  // as GTK writes them; empty: none
    };
    const Case cases[] = {
        {"app.new", "<Control>n"},
        {"app.open", "<Control>o"},
        {"app.quit", "<Control>q"},
        {"win.save", "<Control>s"},
        {"win.save-as", "<Shift><Control>s"},
        {"win.close", "<Control>w"},
        {"win.toggle-markdown", "<Control>slash"},
        {"win.toggle-split", "<Control><Alt>slash"},
        {"win.export-pdf", ""},
        {"win.export-html", ""},
    };
    writeFile(folder_ / "a.md", "a");
    // A document window is needed as well, because the "win." actions belong to it and not to the
    // application.
    app().launch({folder_ / "a.md"});
    DocumentWindow* window = app().documentWindows().at(0);
    for (const Case& c : cases) {
        std::vector<Glib::ustring> keys = app().get_accels_for_action(c.action);
        // Joining the accelerators checks their number too: a second one would lengthen the text,
        // and an action without any leaves it empty, as the table expects for the exports.
        std::string joined;
        for (const auto& key : keys) joined += key;
        EXPECT_EQ(joined, c.keys) << c.action;
        // Both prefixes, "app." and "win.", are four characters long, so "win.save-as" becomes
        // "save-as".
        const std::string name = std::string(c.action).substr(4);
        if (std::string(c.action).starts_with("app.")) {
            EXPECT_TRUE(app().has_action(name)) << c.action;
        } else {
            EXPECT_TRUE(window->has_action(name)) << c.action;
        }
    }
    // The mode commands are the window's: the application has none of its own.
    EXPECT_FALSE(app().has_action("toggle-markdown"));
    EXPECT_FALSE(app().has_action("toggle-split"));
}

TEST_F(ApplicationTest, UnreadableFilesOpenNoWindowAndAreReported) {
    writeFile(folder_ / "good.md", "# Good\n");
    writeFile(folder_ / "bad.md", "caf\xe9\n");  // Latin-1, not UTF-8
    // A folder with a Markdown name exists but has no text to read, which is a different failure
    // from a missing file.
    std::filesystem::create_directory(folder_ / "folder.md");
    app().launch(
        {folder_ / "good.md", folder_ / "bad.md", folder_ / "missing.md", folder_ / "folder.md"});
    EXPECT_EQ(titles(), std::vector<std::string>{"good.md"});
    // One dialog for each of the three failures; the good file opens regardless of its neighbours.
    ASSERT_TRUE(spinUntil([] { return testing::messageDialogs().size() == 3; }));
    std::string messages;
    // The texts are joined so that the test does not depend on the order of the dialogs.
    for (auto* dialog : testing::messageDialogs()) messages += dialogText(*dialog) + "\n";
    for (const char* name :
         {"\u201Cbad.md\u201D", "\u201Cmissing.md\u201D", "\u201Cfolder.md\u201D"}) {
        EXPECT_NE(messages.find(name), std::string::npos) << name << "\n" << messages;
    }
    EXPECT_NE(messages.find("not UTF-8"), std::string::npos) << messages;
}

TEST_F(ApplicationTest, AFileAlreadyOpenIsNotOpenedTwice) {
    writeFile(folder_ / "a.md", "a");
    app().launch({folder_ / "a.md"});
    app().launch({folder_ / "a.md"});
    // The same file by another spelling, with a "." in the path. Comparing the paths as plain text
    // would open it a second time.
    app().launch({folder_ / "." / "a.md"});
    EXPECT_EQ(titles(), std::vector<std::string>{"a.md"});
    // A later plain start brings the program forward without a new window.
    app().launch({});
    EXPECT_EQ(titles(), std::vector<std::string>{"a.md"});
}

TEST_F(ApplicationTest, APlainFirstLaunchBringsBackTheSessionAndTheDrafts) {
    writeFile(folder_ / "a.md", "a");
    writeFile(folder_ / "b.md", "b");
    // Each entry is a file and the mode of its window. The second file is never created.
    session_->setOpenWindows({{folder_ / "a.md", "split"}, {folder_ / "gone.md", "code"}});
    // A draft without a file, which comes back as an untitled window; the next one belongs to b.md
    // and comes back under that name.
    drafts_->write({"d1", std::nullopt, "code", "draft of an untitled one"});
    drafts_->write({"d2", folder_ / "b.md", "write", "b, edited"});
    app().launch({});
    // The file that has gone is left out without a message.
    EXPECT_EQ(titles(), (std::vector<std::string>{"a.md", "*Untitled", "*b.md"}));
    EXPECT_TRUE(testing::messageDialogs().empty());
    std::vector<DocumentWindow*> windows = app().documentWindows();
    // The mode comes from the session entry here and from the draft in the next window.
    EXPECT_EQ(windows[0]->modeRaw(), "split");
    EXPECT_EQ(windows[1]->modeRaw(), "code");
    EXPECT_EQ(windows[1]->document().text(), "draft of an untitled one");
    EXPECT_EQ(windows[2]->document().text(), "b, edited");

    // Discarding a restored draft removes it.
    windows[1]->requestClose();
    Gtk::MessageDialog* dialog = testing::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->response(2);  // Don't Save
    spinUntil([&] { return titles().size() == 2; });
    // Only the discarded draft may go; the one for b.md is still open and has to stay stored.
    ASSERT_EQ(drafts_->all().size(), 1u);
    EXPECT_EQ(drafts_->all()[0].id, "d2");
}

TEST_F(ApplicationTest, QuittingAsksPerWindowAndStopsWhereOneStays) {
    writeFile(folder_ / "a.md", "a");
    writeFile(folder_ / "b.md", "b");
    app().launch({folder_ / "a.md", folder_ / "b.md"});
    ASSERT_EQ(titles().size(), 2u);
    DocumentWindow* b = app().documentWindows()[1];
    // The text goes in at the start of the document, so "b" becomes "typed b", the content
    // expected in the file at the end.
    testing::type(*testing::findTextView(b->editorWidget()), "typed ");
    testing::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(session_->openWindows().size(), 2u);

    app().activate_action("quit");
    Gtk::MessageDialog* dialog = testing::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialogText(*dialog).find("\u201Cb.md\u201D"), std::string::npos);
    // Cancelling ends the whole quit, not just the closing of this window.
    dialog->response(GTK_RESPONSE_CANCEL);
    testing::spinFor(std::chrono::milliseconds(100));
    // The clean window closed on the way; the modified one stays, and so does the program.
    EXPECT_EQ(titles(), std::vector<std::string>{"*b.md"});
    // The quit was abandoned, so the session describes what is open now: a.md has left it.
    EXPECT_EQ(session_->openWindows(),
              (std::vector<SessionStore::Window>{{folder_ / "b.md", "write"}}));

    app().activate_action("quit");
    dialog = testing::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->response(1);  // Save
    // With the answer given, the file is saved and the last window closes, which takes turns of
    // the loop.
    spinUntil([&] { return titles().empty(); });
    EXPECT_TRUE(titles().empty());
    EXPECT_EQ(testing::readFile(folder_ / "b.md"), "typed b");
    // What was open when the quit began is what the next plain start reopens.
    EXPECT_EQ(session_->openWindows(),
              (std::vector<SessionStore::Window>{{folder_ / "b.md", "write"}}));
}

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) { return tolva::testing::runWindowTests(argc, argv); }
