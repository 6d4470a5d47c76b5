#pragma once

// Helpers for tests that drive real windows under a display server (the main loop and the
// web view helpers are WebViewTesting's).
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/Support/DisplayTestMain.hpp"
#include "tests/Support/TempFolder.hpp"
#include "tests/Support/WebViewTesting.hpp"

namespace tolva::testing {

// The visible message dialogs, oldest first.
inline std::vector<Gtk::MessageDialog*> messageDialogs() {
    std::vector<Gtk::MessageDialog*> found;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window);
        if (dialog && dialog->get_visible()) found.push_back(dialog);
    }
    return found;
}

inline Gtk::MessageDialog* waitForDialog() {
    Gtk::MessageDialog* dialog = nullptr;
    spinUntil([&] {
        auto dialogs = messageDialogs();
        dialog = dialogs.empty() ? nullptr : dialogs.back();
        return dialog != nullptr;
    });
    return dialog;
}

inline std::string dialogText(Gtk::MessageDialog& dialog) {
    return dialog.property_text().get_value() + "\n" + dialog.property_secondary_text().get_value();
}

// The first text view in a widget's tree, depth first.
inline Gtk::TextView* findTextView(Gtk::Widget* widget) {
    if (!widget) return nullptr;
    if (auto* view = dynamic_cast<Gtk::TextView*>(widget)) return view;
    for (Gtk::Widget* child = widget->get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::TextView* view = findTextView(child)) return view;
    }
    return nullptr;
}

// Types into a text view at its insertion point, as the keyboard would.
inline void type(Gtk::TextView& view, const std::string& text) {
    view.get_buffer()->insert_interactive_at_cursor(text);
}

// One pixel of a widget as drawn (RGBA, 8 bits each), or 0 when it could not be drawn.
inline std::uint32_t pixelAt(Gtk::Widget& widget, int x, int y) {
    GtkWidget* raw = widget.gobj();
    GdkPaintable* paintable = gtk_widget_paintable_new(raw);
    const int width = gtk_widget_get_width(raw);
    const int height = gtk_widget_get_height(raw);
    std::uint32_t pixel = 0;
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    GtkNative* native = gtk_widget_get_native(raw);
    GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
    if (node && renderer && width > 0 && height > 0) {
        graphene_rect_t bounds =
            GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
        std::vector<std::uint8_t> data(static_cast<std::size_t>(width) * height * 4);
        gdk_texture_download(texture, data.data(), static_cast<gsize>(width) * 4);
        // Memory order is B, G, R, A (Cairo's ARGB32 on a little-endian machine).
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        pixel = (std::uint32_t(data[at + 2]) << 24) | (std::uint32_t(data[at + 1]) << 16) |
                (std::uint32_t(data[at]) << 8) | data[at + 3];
        g_object_unref(texture);
    }
    if (node) gsk_render_node_unref(node);
    g_object_unref(paintable);
    return pixel;
}

// While it lives, this thread's file accesses are checked as those of an unprivileged user,
// so that permission bits hold even when the tests run as root (the file-system user id is
// per thread, and leaving 0 drops the override capabilities). Does nothing for other users.
class UnprivilegedFiles {
  public:
    UnprivilegedFiles() {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
            active_ = true;
        }
    }
    ~UnprivilegedFiles() {
        if (active_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

  private:
    bool active_ = false;
};

// The main() of a window test program: the toolkit and GIO keep their own files (recently used,
// caches, settings) in the XDG folders, so the run gets folders of its own before GLib first
// reads them; then the toolkit starts on the display, unless the tests are only being listed.
inline int runWindowTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const TempFolder home;
    for (const char* variable :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        ::setenv(variable, home.path().c_str(), 1);
    }
    if (!startToolkit()) return 1;
    return RUN_ALL_TESTS();
}

}  // namespace tolva::testing
