// The settings window with real widgets under a display server: one window for every request,
// controls that write the store at once, open document windows that follow, the clipboard,
// the lock, and the application's commands.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/settings.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widgetpaintable.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "App/Editing/Gtk/LiveEditor.hpp"
#include "App/Shell/AppLock.hpp"
#include "App/Shell/Gtk/DocumentWindow.hpp"
#include "App/Shell/Gtk/SettingsWindow.hpp"
#include "App/Shell/Gtk/ThemeSwatch.hpp"
#include "App/Shell/Gtk/TolvaMdApplication.hpp"
#include "App/Shell/SessionStore.hpp"
#include "Platform/ExternalLink.hpp"
#include "Platform/MainLoop.hpp"
#include "tests/Support/GtkTesting.hpp"
#include "tests/Support/LoopbackServer.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

using testing::spinFor;
using testing::spinUntil;
using testing::TempFolder;

// GTK keeps this setting once for the whole process, so it shows the effect of the last applied
// theme, whichever window caused it.
bool prefersDark() {
    return Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme();
}

// Turns "#RRGGBB" into the RRGGBBAA number that pixelAt results are compared with, fully opaque.
// "#102030" becomes 0x102030 without its first character, then 0x10203000 after the shift, then
// 0x102030ff.
std::uint32_t rgba(const std::string& hex) {
    return std::uint32_t(std::stoul(hex.substr(1), nullptr, 16)) << 8 | 0xff;
}

// A click as the button reports it (activation in GTK clicks only after a short animation).
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The keys of an accelerator list, as key value and modifiers.
std::vector<std::pair<guint, GdkModifierType>> keys(const std::vector<Glib::ustring>& accels) {
    // Comparing parsed keys makes the spelling irrelevant: "<Control><Shift>l" and
    // "<Shift><Control>l" yield the same pair. Text that cannot be parsed yields zeros and so
    // matches no expected key.
    std::vector<std::pair<guint, GdkModifierType>> out;
    for (const Glib::ustring& accel : accels) {
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accelerator_parse(accel.c_str(), &key, &modifiers);
        out.emplace_back(key, modifiers);
    }
    return out;
}

// Writes what `widget` shows as a PNG file.
void saveScreenshot(Gtk::Widget& widget, const std::string& file) {
    // Records the widget's drawing as a render node and has the renderer of its own window turn
    // that into a texture. The widget must therefore be in a window that is already shown and have
    // a size.
    auto paintable = Gtk::WidgetPaintable::create(widget);
    auto snapshot = Gtk::Snapshot::create();
    paintable->snapshot(snapshot, widget.get_width(), widget.get_height());
    // The call consumes one reference to the snapshot. The extra reference pays for that and
    // leaves the wrapper its own to release.
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
    ASSERT_TRUE(node && renderer);
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
    gdk_texture_save_to_png(texture, file.c_str());
    g_object_unref(texture);
    gsk_render_node_unref(node);
}

// Each test gets its own stores in a temporary folder. The application, the settings window and
// the document window are made only when a test asks for them, and all work on these same stores,
// which is how a change made in one becomes visible in another.
class SettingsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_ = std::make_unique<Settings>(folder_ / "config" / "settings.ini");
        session_ = std::make_unique<SessionStore>(folder_ / "state" / "session.json");
        drafts_ = std::make_unique<DraftStore>(folder_ / "state" / "drafts");
    }
    // The order matters: windows go first, the loop then runs so that work queued by their closing
    // can finish, and the application is released last. The stores are members and outlive all of
    // these, since the windows and the application refer to them.
    void TearDown() override {
        if (app_) {
            if (SettingsWindow* window = app_->settingsWindow()) window->destroy();
            for (DocumentWindow* window : app_->documentWindows()) window->destroy();
        }
        if (settingsWindow_) settingsWindow_->destroy();
        if (document_) document_->destroy();
        spinFor(std::chrono::milliseconds(50));
        app_.reset();
    }

    // Creates and registers the application on first use and returns the same one afterwards.
    // Tests that open their windows directly never start one.
    TolvaMdApplication& app() {
        if (!app_) {
            app_ = TolvaMdApplication::create(*settings_, *session_, *drafts_);
            // Static, so it keeps counting across the tests of one process and each application
            // gets an id of its own, ending in SettingsTest1, SettingsTest2 and so on.
            static int number = 0;
            app_->set_id(std::string(TolvaMdApplication::applicationId) + ".SettingsTest" +
                         std::to_string(++number));
            // Has to be set before registering. A unique application would look for a running
            // instance with its id and could become a mere remote of it.
            app_->set_flags(app_->get_flags() | Gio::Application::Flags::NON_UNIQUE);
            app_->register_application();
        }
        return *app_;
    }

    // Opens the window without an application, which lets a test choose the installation prefix
    // and the update checker. Returns once the window is mapped, so sizes and pixels can be read.
    SettingsWindow& openSettings(std::filesystem::path prefix = "/usr",
                                 std::unique_ptr<UpdateChecker> updates = {}) {
        settingsWindow_ =
            Gtk::make_managed<SettingsWindow>(*settings_, std::move(prefix), std::move(updates));
        // The window is managed by GTK and may be destroyed by a test. Clearing the pointer at
        // that moment keeps TearDown from destroying it a second time.
        settingsWindow_->signal_destroy().connect([this] { settingsWindow_ = nullptr; });
        settingsWindow_->present();
        spinUntil([this] { return settingsWindow_->get_mapped(); });
        return *settingsWindow_;
    }

    // Opens a document in "write" mode on the same stores as openSettings, so a setting changed in
    // one window has to reach the other.
    DocumentWindow& openDocument(std::string text = "# Notes\n\nSome text.\n") {
        document_ = Gtk::make_managed<DocumentWindow>(
            DocumentState::restored(std::nullopt, std::move(text)), "write",
            DocumentWindow::Stores{*settings_, *session_, *drafts_});
        document_->signal_destroy().connect([this] { document_ = nullptr; });
        document_->present();
        spinUntil([this] { return document_->get_mapped(); });
        return *document_;
    }

    // Throws when the theme has no card, which ends the test as failed instead of handing back an
    // invalid reference.
    ThemeSwatch& swatch(SettingsWindow& window, AppTheme theme) {
        for (ThemeSwatch* card : window.swatches()) {
            if (card->theme() == theme) return *card;
        }
        throw std::runtime_error("no card");
    }

    // Declared first and so destroyed last, after the stores whose files lie in it.
    TempFolder folder_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<SessionStore> session_;
    std::unique_ptr<DraftStore> drafts_;
    Glib::RefPtr<TolvaMdApplication> app_;
    SettingsWindow* settingsWindow_ = nullptr;
    DocumentWindow* document_ = nullptr;
};

TEST_F(SettingsWindowTest, TwoRequestsOpenOneWindow) {
    SettingsWindow& first = app().showSettings();
    app().activate_action("preferences");
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(app().settingsWindow(), &first);
    int settingsWindows = 0;
    // Counts over all windows of the application, because a second settings window would not show
    // in settingsWindow(), which names just one.
    for (Gtk::Window* window : app().get_windows()) {
        if (dynamic_cast<SettingsWindow*>(window)) ++settingsWindows;
    }
    EXPECT_EQ(settingsWindows, 1);
    EXPECT_EQ(first.get_title(), "Settings");
    int width = 0, height = 0;
    first.get_default_size(width, height);
    EXPECT_EQ(width, 540);
    EXPECT_EQ(height, 680);
    EXPECT_FALSE(first.get_resizable());

    // Once closed, the next request opens a fresh one.
    first.destroy();
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(app().settingsWindow(), nullptr);
    app().activate_action("preferences");
    // The address is not compared with the first window's, since a new window may be allocated in
    // the same place.
    EXPECT_NE(app().settingsWindow(), nullptr);
}

TEST_F(SettingsWindowTest, TheCommandsHaveTheirKeysAndSitInTheDocumentWindowsMenu) {
    using Keys = std::vector<std::pair<guint, GdkModifierType>>;
    EXPECT_EQ(keys(app().get_accels_for_action("app.preferences")),
              (Keys{{GDK_KEY_comma, GDK_CONTROL_MASK}}));
    EXPECT_EQ(keys(app().get_accels_for_action("app.lock-now")),
              (Keys{{GDK_KEY_l, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)}}));

    app().launch({});
    ASSERT_EQ(app().documentWindows().size(), 1u);
    std::vector<std::string> actions;
    // Visits the widget tree depth first and collects the actions of each menu button's model.
    // Only the items at the top level of a model are read; submenus and sections are not entered.
    // It is a std::function because the lambda has to call itself.
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* widget) {
        if (auto* button = dynamic_cast<Gtk::MenuButton*>(widget)) {
            if (auto model = button->get_menu_model()) {
                for (int i = 0; i < model->get_n_items(); ++i) {
                    Glib::VariantBase value;
                    auto action = model->get_item_attribute(i, Gio::MenuModel::Attribute::ACTION,
                                                            Glib::VariantType("s"));
                    actions.push_back(
                        Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(action)
                            .get());
                }
            }
        }
        for (Gtk::Widget* child = widget->get_first_child(); child;
             child = child->get_next_sibling()) {
            walk(child);
        }
    };
    walk(app().documentWindows().front()->get_titlebar());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "app.preferences"), actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "app.lock-now"), actions.end());
}

TEST_F(SettingsWindowTest, ThemeCardsRestyleAnOpenDocumentAndSwitchDarkAndLight) {
    DocumentWindow& document = openDocument();
    SettingsWindow& window = openSettings();
    spinFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(prefersDark());
    Gtk::Widget& header = *document.get_titlebar();
    // The sample point must fall on bare header background, beside the centred content, as its
    // colour is compared exactly with the palette.
    auto headerPixel = [&] { return testing::pixelAt(header, header.get_width() / 2 + 150, 8); };

    // Lists every chosen card, so comparing with a list of one name checks both that the right
    // card is marked and that no other is.
    auto selected = [&] {
        std::vector<std::string> names;
        for (ThemeSwatch* card : window.swatches()) {
            if (card->selected()) names.push_back(std::string(card->theme().rawValue()));
        }
        return names;
    };
    // Nothing has been stored yet, so this is the default theme.
    EXPECT_EQ(selected(), std::vector<std::string>{"latte"});
    EXPECT_EQ(window.swatches().size(), 13u);
    EXPECT_EQ(swatch(window, AppTheme::espresso).get_tooltip_text(), "Espresso");

    click(swatch(window, AppTheme::roast));
    EXPECT_EQ(settings_->theme(), "roast");
    EXPECT_TRUE(prefersDark());
    EXPECT_EQ(selected(), std::vector<std::string>{"roast"});
    const std::uint32_t roast = rgba(AppTheme(AppTheme::roast).palette().bg);
    // The store, the dark preference and the cards change within the click, but the header shows
    // its new colour only once it is drawn again, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return headerPixel() == roast; }, std::chrono::seconds(10)))
        << std::hex << headerPixel();
    // The card is drawn in its theme's background, outlined in the accent colour when chosen.
    ThemeSwatch& chosen = swatch(window, AppTheme::roast);
    EXPECT_EQ(testing::pixelAt(chosen.card(), 20, 6), roast);
    // The top edge at half width, where the outline runs; the earlier sample at y = 6 lies inside
    // it. The same point on a card that is not chosen serves as the comparison.
    const std::uint32_t outline = testing::pixelAt(chosen.card(), ThemeSwatch::cardWidth / 2, 0);
    const std::uint32_t other =
        testing::pixelAt(swatch(window, AppTheme::ink).card(), ThemeSwatch::cardWidth / 2, 0);
    EXPECT_NE(outline, roast);
    EXPECT_NE(outline, other);

    click(swatch(window, AppTheme::snow));
    EXPECT_EQ(settings_->theme(), "snow");
    EXPECT_FALSE(prefersDark());
    EXPECT_EQ(selected(), std::vector<std::string>{"snow"});
    const std::uint32_t snow = rgba(AppTheme(AppTheme::snow).palette().bg);
    ASSERT_TRUE(spinUntil([&] { return headerPixel() == snow; }, std::chrono::seconds(10)))
        << std::hex << headerPixel();
}

TEST_F(SettingsWindowTest, AStoredLegacyThemeMarksItsResolvedCard) {
    // Stored before the window opens, so the card has to be worked out from the old pair while the
    // window is built: "coffee" with "dark" leads to roast.
    settings_->setTheme("coffee");
    settings_->setAppearance("dark");
    SettingsWindow& window = openSettings();
    EXPECT_TRUE(swatch(window, AppTheme::roast).selected());
    EXPECT_TRUE(prefersDark());  // shown: the appearance follows the stored theme
    click(swatch(window, AppTheme::plum));
    // A click stores the card's own name in place of the legacy one.
    EXPECT_EQ(settings_->theme(), "plum");
}

TEST_F(SettingsWindowTest, TheSizeSliderResizesAnOpenEditor) {
    DocumentWindow& document = openDocument();
    SettingsWindow& window = openSettings();
    // The size is read from the live editor, which is the widget of the "write" mode that
    // openDocument chooses; in another mode the cast could give null.
    auto* live = dynamic_cast<LiveEditor*>(document.editorWidget());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->textView().fonts().size, 16);
    EXPECT_EQ(window.sizeLabel().get_text(), "16 pt");

    window.sizeSlider().set_value(20);
    EXPECT_EQ(settings_->fontSize(), 20);
    EXPECT_EQ(window.sizeLabel().get_text(), "20 pt");
    // The store and the label follow within set_value, while the editor is given time to pick the
    // size up.
    EXPECT_TRUE(spinUntil([&] { return live->textView().fonts().size == 20; }));

    // Positions between the steps store whole points.
    window.sizeSlider().set_value(17.6);
    // A slider position is rounded to the nearest point, 17.6 to 18.
    EXPECT_EQ(settings_->fontSize(), 18);
    EXPECT_TRUE(spinUntil([&] { return live->textView().fonts().size == 18; }));

    // A size written elsewhere shows without its fraction; the slider does not write it back.
    settings_->setFontSize(16.7);
    // The label cuts the fraction off: 16.7 reads 16, although the slider would have rounded it to
    // 17.
    EXPECT_EQ(window.sizeLabel().get_text(), "16 pt");
    // Showing the new size moves the slider. Were that move treated as the user's, the store would
    // now hold 17 instead of 16.7.
    EXPECT_EQ(settings_->fontSize(), 16.7);
    settings_->setFontSize(40);
    EXPECT_EQ(window.sizeLabel().get_text(), "40 pt");
    EXPECT_EQ(settings_->fontSize(), 40);
    // The slider ends at 22 and stops there, while the label and the store keep 40. Clamping must
    // not write 22 back either.
    EXPECT_EQ(window.sizeSlider().get_value(), 22);
}

TEST_F(SettingsWindowTest, PickersWriteTheStoreAndShowWhatIsStored) {
    settings_->setFontCode("comic");  // matches no entry
    SettingsWindow& window = openSettings();
    EXPECT_EQ(window.textPicker().get_selected(), 0u);
    // An unknown stored name leaves the picker without a selection rather than showing an entry
    // that is not in force.
    EXPECT_EQ(window.codePicker().get_selected(), GTK_INVALID_LIST_POSITION);
    EXPECT_EQ(window.lockPicker().get_selected(), 0u);
    EXPECT_TRUE(window.paperButton(0).get_active());

    // Setting the selection from code notifies the window just as a choice by the user does, so
    // the store has changed by the next line.
    window.textPicker().set_selected(3);
    EXPECT_EQ(settings_->fontText(), "charter");
    window.codePicker().set_selected(2);
    EXPECT_EQ(settings_->fontCode(), "menlo");
    window.lockPicker().set_selected(2);
    // The picker's position is not the number of minutes: position 2 stands for 5 and position 5
    // for 60.
    EXPECT_EQ(settings_->lockMinutes(), 5);
    window.lockPicker().set_selected(5);
    EXPECT_EQ(settings_->lockMinutes(), 60);
    window.paperButton(1).set_active(true);
    EXPECT_EQ(settings_->paper(), "letter");
    // The paper buttons exclude each other, so choosing the second releases the first.
    EXPECT_FALSE(window.paperButton(0).get_active());

    // The other direction: a value written to the store has to move the controls of a window that
    // is already open.
    settings_->setPaper("a4");
    EXPECT_TRUE(window.paperButton(0).get_active());
    settings_->setFontText("newYork");
    EXPECT_EQ(window.textPicker().get_selected(), 2u);
}

TEST_F(SettingsWindowTest, CopyPutsTheExactCommandOnTheClipboard) {
    SettingsWindow& window = openSettings("/opt/Team's Apps");
    // Within single quotes the shell knows no escape, so the apostrophe closes the quotes, stands
    // escaped by itself and opens them again. The path with its space and apostrophe thus stays
    // one argument.
    const std::string command =
        "sudo mkdir -p /usr/local/bin && sudo ln -sf '/opt/Team'\\''s "
        "Apps/libexec/tolva-md/tolva' /usr/local/bin/tolva";
    EXPECT_EQ(window.installCommand(), command);
    EXPECT_EQ(window.copyButton().get_label(), "Copy");
    click(window.copyButton());
    EXPECT_EQ(window.copyButton().get_label(), "Copied");

    // An empty optional means that the clipboard has not answered yet, which an empty string could
    // not tell from an empty clipboard.
    std::optional<std::string> pasted;
    auto clipboard = window.get_clipboard();
    // The answer arrives through the main loop and the callback refers to local variables, so the
    // test waits for it before going on.
    clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        try {
            pasted = clipboard->read_text_finish(result);
        } catch (const Glib::Error&) {
            pasted = "<error>";
        }
    });
    ASSERT_TRUE(spinUntil([&] { return pasted.has_value(); }));
    EXPECT_EQ(*pasted, command);

    // Clicking again copies again and keeps reading "Copied".
    clipboard->set_text("something else");
    // The clipboard was overwritten just before, so the command can be back only through this
    // second click.
    click(window.copyButton());
    EXPECT_EQ(window.copyButton().get_label(), "Copied");
    // Without the reset the wait below would end at once on the first answer.
    pasted.reset();
    clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        pasted = clipboard->read_text_finish(result);
    });
    ASSERT_TRUE(spinUntil([&] { return pasted.has_value(); }));
    EXPECT_EQ(*pasted, command);
}

TEST_F(SettingsWindowTest, TheReleaseCheckShowsItsProgressAndOpensTheReleaseLinks) {
    // A proxy from the environment could take the request away from the loopback server.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
    const std::string page = "https://github.com/owner/name/releases/tag/v99.0";
    const std::string image = "https://github.com/owner/name/releases/download/v99.0/Tolva.dmg";
    testing::LoopbackServer server;
    // The delay of 400 ms holds the check open long enough to look at the window while it is still
    // running.
    server.answer({200,
                   R"({"tag_name":"v99.0","html_url":")" + page +
                       R"(","assets":[{"name":"Tolva.dmg","browser_download_url":")" + image +
                       R"("}]})",
                   std::chrono::milliseconds(400)});
    SettingsWindow& window = openSettings(
        "/usr", std::make_unique<UpdateChecker>(
                    MainLoop::invoke,
                    UpdateChecker::Service{"owner/name", server.base(), std::chrono::seconds(5)}));
    EXPECT_EQ(window.statusLabel().get_text(), "Checks GitHub for a newer signed release.");
    EXPECT_FALSE(window.downloadButton().get_visible());

    click(window.checkButton());
    EXPECT_EQ(window.statusLabel().get_text(), "Checking\u2026");
    EXPECT_TRUE(window.statusSpinner().get_visible());
    EXPECT_FALSE(window.checkButton().get_sensitive());
    // The signal is emitted directly and so reaches the handler although the button is
    // insensitive. The handler itself has to turn the press away, which the request count of 1
    // confirms further down.
    click(window.checkButton());  // a second press while checking starts nothing

    // The tag "v99.0" is shown without its leading letter.
    ASSERT_TRUE(
        spinUntil([&] { return window.statusLabel().get_text() == "Version 99.0 is available."; },
                  std::chrono::seconds(10)))
        << window.statusLabel().get_text();
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(window.checkButton().get_sensitive());
    EXPECT_FALSE(window.statusSpinner().get_visible());
    ASSERT_TRUE(window.downloadButton().get_visible());
    ASSERT_TRUE(window.notesButton().get_visible());

    if (const char* path = std::getenv("TOLVA_SCREENSHOT")) {
        spinFor(std::chrono::milliseconds(200));
        saveScreenshot(window, std::string(path) + "-available.png");
    }

    ExternalLink::Recording opened;
    click(window.downloadButton());
    click(window.notesButton());
    // The download button opens the asset's address and the notes button the release page, in the
    // order of the clicks.
    EXPECT_EQ(opened.uris(), (std::vector<std::string>{image, page}));
}

TEST_F(SettingsWindowTest, MakeDefaultShowsWhyItFailed) {
    // No desktop entry of this program is installed where the test runs.
    SettingsWindow& window = openSettings();
    // The first 25 characters are the fixed part of the sentence; the name that follows depends on
    // the machine.
    EXPECT_EQ(window.defaultAppLabel().get_text().substr(0, 25), "Markdown files open with ");
    EXPECT_TRUE(window.makeDefaultButton().get_sensitive());
    click(window.makeDefaultButton());
    bool shown = false;
    // Looks through the whole window for a visible label with the error style that names the
    // desktop entry. The loop does not run after the click, so the message has to be there as soon
    // as the handler returns.
    std::function<void(Gtk::Widget*)> find = [&](Gtk::Widget* widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) {
            if (label->get_visible() && label->has_css_class("error") &&
                label->get_text().find("org.tolvamd.TolvaMd.desktop") != Glib::ustring::npos) {
                shown = true;
            }
        }
        for (Gtk::Widget* child = widget->get_first_child(); child;
             child = child->get_next_sibling()) {
            find(child);
        }
    };
    find(&window);
    EXPECT_TRUE(shown);
}

TEST_F(SettingsWindowTest, LockNowLocksAlsoWithOnlyTheSettingsWindowOpen) {
    SettingsWindow& window = app().showSettings();
    ASSERT_TRUE(app().documentWindows().empty());
    // Checked first so that the locked state below can be put down to the click.
    EXPECT_FALSE(AppLock::shared().isLocked());
    click(window.lockButton());
    EXPECT_TRUE(AppLock::shared().isLocked());
    // The command stays enabled while locked.
    auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(app().lookup_action("lock-now"));
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->get_enabled());
    // Locking again while locked must neither fail nor switch the lock off.
    app().activate_action("lock-now");
    EXPECT_TRUE(AppLock::shared().isLocked());
}

TEST_F(SettingsWindowTest, TheLockCommandLocksFromTheSettingsWindowAlone) {
    app().showSettings();
    ASSERT_TRUE(app().documentWindows().empty());
    // Takes the action's way instead of the window's button, again without a document window to
    // start from.
    app().activate_action("lock-now");
    EXPECT_TRUE(AppLock::shared().isLocked());
}

// TOLVA_SCREENSHOT=/tmp/settings writes settings-light.png and settings-dark.png.
TEST_F(SettingsWindowTest, Screenshot) {
    const char* path = std::getenv("TOLVA_SCREENSHOT");
    // Without the variable there is nowhere to write, and the test counts as skipped.
    if (!path) GTEST_SKIP();
    for (const char* theme : {"latte", "midnight"}) {
        settings_->setTheme(theme);
        SettingsWindow& window = openSettings();
        spinFor(std::chrono::milliseconds(400));
        const std::string name =
            std::string(path) + "-" + (std::string(theme) == "latte" ? "light" : "dark");
        // The window as it opens, and the whole form as it scrolls.
        Gtk::Widget* form = window.get_child()->get_first_child()->get_first_child();
        saveScreenshot(window, name + ".png");
        saveScreenshot(*form, name + "-form.png");
        // Destroying the window clears settingsWindow_, so the next round opens a new one under
        // the other theme.
        window.destroy();
        spinFor(std::chrono::milliseconds(50));
    }
}

}  // namespace
}  // namespace tolva

int main(int argc, char** argv) { return tolva::testing::runWindowTests(argc, argv); }
