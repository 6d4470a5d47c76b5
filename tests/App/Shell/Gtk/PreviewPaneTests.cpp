// The preview pane with its real web view under a display server, beside the code editor
// whose adjustment is coupled to it, read back through the application's own scripts.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/paned.h>
#include <gtkmm/window.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Editing/Gtk/CodeEditor.hpp"
#include "App/Editing/Gtk/ScrollSyncAdapters.hpp"
#include "App/Shell/Gtk/PreviewPane.hpp"
#include "Platform/ExternalLink.hpp"
#include "tests/Support/DisplayTestMain.hpp"
#include "tests/Support/TempFolder.hpp"
#include "tests/Support/WebViewTesting.hpp"

// Last: Xlib's macros must not reach the C++ headers above.
#include <gdk/x11/gdkx.h>

using tolva::EditorScrollAttachment;
using tolva::PreviewPane;
using tolva::ScrollSync;
using tolva::testing::evaluate;
using tolva::testing::spinFor;
using tolva::testing::spinUntil;

namespace {

// Builds a page far taller than either view, so both sides have room to scroll. The title is the
// only part that differs between two results, so a scroll offset means the same place in "First"
// as in "Second".
std::string longDocument(const char* title) {
    std::string text = std::string("# ") + title + "\n\n";
    for (int i = 0; i < 150; ++i) {
        text += "Paragraph " + std::to_string(i) + " with enough words to fill a line or two.\n\n";
    }
    return text;
}

// Puts the editor and the pane side by side in one window and counts finished page loads. Tests
// wait on that count, because the web view loads asynchronously and the page can be questioned
// only once it is there.
class PreviewPaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.set_title(title);
        window.set_default_size(1200, 800);
        paned.set_start_child(editor);
        paned.set_end_child(pane);
        // Half of the 1200 pixel width, so the page begins near x = 600. The wheel test aims at x
        // = 900 and relies on this split.
        paned.set_position(600);
        window.set_child(paned);
        g_signal_connect(pane.webView(), "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(pane.webView(), "resource-load-started", G_CALLBACK(onResourceLoad), this);
        window.present();
    }
    void TearDown() override {
        // Both handlers were connected with the fixture as their data, so one call removes both.
        // This must happen before the members go: the counter and the vector are declared after
        // the pane and are destroyed before it, and a late signal would write to them.
        g_signal_handlers_disconnect_by_data(pane.webView(), this);
        window.hide();
    }

    // Hands the pane a document and waits until its page has loaded.
    void show(const std::string& markdown, const std::string& css = "") {
        // Read before the update, so that a load is recognised however quickly it finishes.
        const int before = loads;
        pane.update(markdown, folder.path(), css, "#fdf6e3");
        ASSERT_TRUE(spinUntil([&] { return loads > before; })) << "no page was loaded";
        spinFor(std::chrono::milliseconds(300));  // room for the scripts that place the page
    }
    std::string js(const std::string& script) { return evaluate(pane.webView(), script); }
    // The scrolled distance as a share of the scrollable distance: 0 at the top, 1 at the bottom.
    // A page 3000 high in a view 800 high, scrolled to 1100, gives 1100 / 2200 = 0.5. The lower
    // bound of 1 avoids dividing by zero when the page fits its view.
    double pageFraction() {
        return std::stod(
            js("window.scrollY / Math.max(1, document.documentElement.scrollHeight - "
               "window.innerHeight)"));
    }
    // The same ratio for the editor, comparable with pageFraction: an adjustment's value can reach
    // its upper bound less one page, not the upper bound itself.
    double editorFraction() {
        const auto adjustment = editor.verticalAdjustment();
        return adjustment->get_value() /
               std::max(1.0, adjustment->get_upper() - adjustment->get_page_size());
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        // One load reports several events; counting the finished one alone adds exactly one per
        // load.
        if (event == WEBKIT_LOAD_FINISHED) ++static_cast<PreviewPaneTest*>(self)->loads;
    }
    static void onResourceLoad(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*,
                               gpointer self) {
        const char* uri = webkit_web_resource_get_uri(resource);
        const std::string text = uri ? uri : "";
        // The rendered page and its embedded images are expected and left out. A resource without
        // a URI arrives here as an empty text, matches neither exception and is recorded too.
        if (text != "about:blank" && !text.starts_with("data:"))
            static_cast<PreviewPaneTest*>(self)->outsideLoads.push_back(text);
    }

    const std::string title = "preview-pane-test-" + std::to_string(::getpid());
    tolva::testing::TempFolder folder;
    // Declared before its contents, so the children are destroyed before the containers that hold
    // them.
    Gtk::Window window;
    Gtk::Paned paned{Gtk::Orientation::HORIZONTAL};
    tolva::CodeEditor editor;
    PreviewPane pane;
    int loads = 0;
    tolva::ExternalLink::Recording opened;
    std::vector<std::string> outsideLoads;
};

TEST_F(PreviewPaneTest, ShowsTheRenderedPageWithItsCSSAndImages) {
    // A 2 x 2 red PNG beside the document, found through the base folder.
    const guchar pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    GBytes* bytes = g_bytes_new(pixels, sizeof pixels);
    // Two pixels of four bytes make a row of 8 bytes; two rows use up the 16 bytes above.
    GdkTexture* texture = gdk_memory_texture_new(2, 2, GDK_MEMORY_R8G8B8A8, bytes, 8);
    ASSERT_TRUE(gdk_texture_save_to_png(texture, (folder / "dot.png").c_str()));
    g_object_unref(texture);
    g_bytes_unref(bytes);

    show("# Hello preview\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n![dot](dot.png)\n",
         "h1{color:rgb(1, 2, 3)}");
    EXPECT_EQ(js("document.querySelector('main h1').textContent"), "Hello preview");
    EXPECT_EQ(js("getComputedStyle(document.querySelector('h1')).color"), "rgb(1, 2, 3)");
    EXPECT_EQ(js("document.querySelectorAll('td').length"), "2");
    // The prefix is 22 characters long. It shows that the image reaches the page embedded in the
    // HTML rather than as an address to fetch.
    EXPECT_EQ(js("document.querySelector('img').src.slice(0, 22)"), "data:image/png;base64,");
    // An image that failed to decode would report a width of 0.
    EXPECT_EQ(js("document.querySelector('img').naturalWidth"), "2");
    EXPECT_EQ(loads, 1);

    // An update that changes nothing loads nothing; a changed CSS renders again.
    pane.update("# Hello preview\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n![dot](dot.png)\n",
                folder.path(), "h1{color:rgb(1, 2, 3)}", "#fdf6e3");
    // The expected result is that nothing happens, so there is no condition to wait for; the fixed
    // time gives an unwanted load the chance to show up.
    spinFor(std::chrono::milliseconds(600));
    EXPECT_EQ(loads, 1);
    show("# Hello preview\n", "h1{color:rgb(4, 5, 6)}");
    EXPECT_EQ(js("getComputedStyle(document.querySelector('h1')).color"), "rgb(4, 5, 6)");
}

TEST_F(PreviewPaneTest, HostilePageRunsNoScriptAndReachesNoListener) {
    tolva::testing::Listener listener;
    show("# Hostile\n\n" + tolva::testing::hostileHTML(listener.base()) + "\n![remote](" +
         listener.base() + "/md.png)\n\n![local](/etc/hostname)\n\n[web](https://example.org/a) " +
         "[mail](mailto:a@b.c) [file](file:///etc/passwd) [anchor](#x) [rel](other.md)\n");
    spinFor(std::chrono::milliseconds(500));
    // JSON.stringify would drop an undefined value, so it is turned into null to keep the field in
    // the compared text.
    EXPECT_EQ(js("JSON.stringify({pwned: window.__pwned === undefined ? null : window.__pwned, "
                 "title: document.title, url: location.href, "
                 "resources: performance.getEntriesByType('resource').length})"),
              "{\"pwned\":null,\"title\":\"\",\"url\":\"about:blank\",\"resources\":0}");
    EXPECT_EQ(listener.connections(), 0);
    // Complements the listener, which sees network connections only: a request for a local file
    // such as the image in /etc would appear here.
    EXPECT_EQ(outsideLoads, std::vector<std::string>());

    // The trailing 1 gives the script a plain value to return, since forEach yields undefined.
    js("document.querySelectorAll('a').forEach(a => a.click()); 1");
    spinFor(std::chrono::milliseconds(500));
    // Of the five Markdown links clicked, the web and the mail address are handed on, in document
    // order. The file, anchor and relative links leave no entry.
    EXPECT_EQ(opened.uris(), (std::vector<std::string>{"https://example.org/a", "mailto:a@b.c"}));
    EXPECT_EQ(js("location.href + ' ' + document.querySelector('main h1').textContent"),
              "about:blank Hostile");
    EXPECT_EQ(js("String(window.__pwned)"), "undefined");
    EXPECT_EQ(listener.connections(), 0);
}

TEST_F(PreviewPaneTest, ReRenderKeepsTheReadersPlaceWhenUncoupled) {
    show(longDocument("First"));
    js("window.scrollTo(0, 1200); 1");
    // A page too short for the offset would clamp it, and the comparison after the second render
    // would then prove nothing.
    ASSERT_EQ(js("window.scrollY"), "1200");
    show(longDocument("Second"));
    EXPECT_EQ(js("document.querySelector('main h1').textContent"), "Second");
    // A newly loaded page starts at the top, so this offset can only come from the pane putting
    // the reader back.
    EXPECT_EQ(js("window.scrollY"), "1200");
}

TEST_F(PreviewPaneTest, CouplingMovesEachSideWithTheOther) {
    editor.setText(longDocument("Coupled"));
    // Declared before the attachment that refers to it, so it is destroyed after it. The pane
    // outlives both and is therefore detached at the end of the test.
    ScrollSync sync;
    EditorScrollAttachment editorAttachment(sync, editor.verticalAdjustment());
    pane.setScrollSync(&sync);
    show(longDocument("Coupled"));
    const auto adjustment = editor.verticalAdjustment();
    // The editor learns its full height only through layout. Before that, half of the scrollable
    // range would be close to 0 and the position set next would mean nothing.
    ASSERT_TRUE(
        spinUntil([&] { return adjustment->get_upper() > 2 * adjustment->get_page_size(); }));

    // The editor scrolls: the page follows to the same fraction.
    adjustment->set_value((adjustment->get_upper() - adjustment->get_page_size()) / 2);
    ASSERT_TRUE(
        spinUntil([&] { return std::abs(pageFraction() - 0.5) < 0.01; }, std::chrono::seconds(5)))
        << "page at " << pageFraction();

    // A re-render of the coupled page lands at the editor's place.
    adjustment->set_value((adjustment->get_upper() - adjustment->get_page_size()) / 4);
    // The loop does not run between moving the editor and this update, so the new page has to take
    // its place from the editor's current position.
    show(longDocument("Coupled again"));
    EXPECT_NEAR(pageFraction(), 0.25, 0.01);

    // Wheel events over the page, through the display server: the editor follows the page.
    // Other tests' windows share the display, so ours is raised first and the wheel tried
    // again should another window have come on top meanwhile.
    const double before = editorFraction();
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    ASSERT_TRUE(GDK_IS_X11_SURFACE(surface)) << "the test needs an X display";
    const std::string xid = std::to_string(gdk_x11_surface_get_xid(surface));
    // The coordinates are relative to the window and land in the middle of the right half. Button
    // 5 is the wheel turned down, here four notches 80 ms apart.
    const std::string command = "xdotool windowraise " + xid + " mousemove --window " + xid +
                                " 900 400 click --repeat 4 --delay 80 5";
    bool scrolled = false;
    for (int attempt = 0; attempt < 5 && !scrolled; ++attempt) {
        std::system(command.c_str());
        // The page rests at 0.25, give or take 0.01, so a value above 0.27 can only come from the
        // wheel.
        scrolled = spinUntil([&] { return pageFraction() > 0.27; }, std::chrono::seconds(2));
    }
    ASSERT_TRUE(scrolled) << "the page did not scroll";
    // Lets the scrolling come to rest and the editor catch up before the two positions are
    // compared.
    spinFor(std::chrono::milliseconds(800));
    EXPECT_GT(editorFraction(), before);
    EXPECT_NEAR(editorFraction(), pageFraction(), 0.01);

    // Once detached, neither side moves the other.
    pane.setScrollSync(nullptr);
    const double page = pageFraction();
    adjustment->set_value(0);
    spinFor(std::chrono::milliseconds(300));
    EXPECT_NEAR(pageFraction(), page, 0.001);
}

TEST_F(PreviewPaneTest, KilledWebProcessBringsThePageBack) {
    show("# Still here\n\nafter the crash\n");
    const std::vector<pid_t> processes = tolva::testing::webProcesses();
    ASSERT_FALSE(processes.empty()) << "no web process found";
    const int before = loads;
    for (const pid_t pid : processes) ::kill(pid, SIGKILL);
    // No update is sent after the kill, so a further load means that the pane noticed the loss and
    // loaded its document again by itself.
    ASSERT_TRUE(spinUntil([&] { return loads > before; }, std::chrono::seconds(20)))
        << "the page was not loaded again";
    EXPECT_EQ(js("document.querySelector('main h1').textContent"), "Still here");
}

}  // namespace

int main(int argc, char** argv) { return tolva::testing::runDisplayTests(argc, argv); }
