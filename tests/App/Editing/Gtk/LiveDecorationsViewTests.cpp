// The live editor's decorations on the real widget under a display server: the view is
// rendered to a texture and the pixels read back where the decorations must be.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/widgetpaintable.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "App/Editing/EditorAttributes.hpp"
#include "App/Editing/Gtk/LiveEditor.hpp"
#include "App/Editing/Gtk/LiveViewDecorations.hpp"
#include "App/Editing/Gtk/TextViewGeometry.hpp"
#include "App/Editing/LiveDecorations.hpp"
#include "tests/Support/DisplayTestMain.hpp"
#include "tests/Support/MainLoopSpin.hpp"

using namespace tolva;

namespace {

using tolva::testing::spinFor;
using tolva::testing::spinUntil;

Palette testPalette() {
    return Palette{false,     "#ffffff", "#202020", "#e01010", "#10a010", "#d0d0f0",
                   "#0000ff", "#00ff00", "#f0a000", "#8000c0", "#ffff00"};
}

// The view's pixels, rendered by its window's renderer.
class Pixels {
  public:
    explicit Pixels(Gtk::Widget& widget) {
        width_ = widget.get_width();
        height_ = widget.get_height();
        auto paintable = Gtk::WidgetPaintable::create(widget);
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(GDK_PAINTABLE(paintable->gobj()), GDK_SNAPSHOT(snapshot), width_,
                               height_);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
        const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, float(width_), float(height_));
        texture_ = gsk_renderer_render_texture(renderer, node, &viewport);
        gsk_render_node_unref(node);
        data_.resize(std::size_t(width_) * height_ * 4);
        gdk_texture_download(texture_, data_.data(), std::size_t(width_) * 4);
        if (const char* shot = std::getenv("TOLVA_DECORATION_SHOT")) {
            gdk_texture_save_to_png(texture_, shot);
        }
    }
    ~Pixels() { g_object_unref(texture_); }

    // The colour at a point of the widget, as "#rrggbb".
    std::string at(Point p) const {
        const int x = static_cast<int>(p.x);
        const int y = static_cast<int>(p.y);
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return "outside";
        const unsigned char* px = &data_[(std::size_t(y) * width_ + x) * 4];  // B G R A
        char out[8];
        std::snprintf(out, sizeof out, "#%02x%02x%02x", px[2], px[1], px[0]);
        return out;
    }

  private:
    int width_ = 0;
    int height_ = 0;
    GdkTexture* texture_ = nullptr;
    std::vector<unsigned char> data_;
};

std::string hex(const Color& c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", int(c.red * 255 + 0.5),
                  int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5));
    return out;
}

// The live editor in a window of its own, showing `text` with the caret at `caret`.
struct Shown {
    Shown(std::u16string_view text, std::size_t caret)
        : editor(Gtk::make_managed<LiveEditor>(
              testPalette(), FontSettings{TextFont::system, CodeFont::sfMono, 16})) {
        window.set_default_size(820, 600);
        window.set_child(*editor);
        window.present();
        spinUntil([&] { return view().get_mapped() && view().get_width() > 0; });
        view().setMarkdown(text);
        view().select(TextRange{caret, 0});
        spinFor(std::chrono::milliseconds(300));
    }
    ~Shown() { window.destroy(); }
    LiveTextView& view() { return editor->textView(); }
    DecoratedView& decorated() { return view().decorations(); }

    Gtk::Window window;
    LiveEditor* editor;
};

const std::u16string everyKind =
    u"Intro\n\n"
    u"```\nlet x = 1\n```\n\n"
    u"> > > [!WARNING]\n> > > careful\n\n"
    u"---\n\n"
    u"- item\n- [ ] todo\n- [x] done\n";

TEST(LiveDecorationsView, DecorationsAreDrawnWhereTheyBelong) {
    Shown shown(everyKind, 0);
    const TextViewGeometry geometry(shown.decorated());
    const std::vector<DecorationShape> shapes = LiveDecorations::shapes(
        shown.view().storage(), geometry.visibleRange(), geometry, shown.view().palette());
    Pixels pixels(shown.view());

    int fills = 0;
    int found[5] = {};
    for (const DecorationShape& s : shapes) {
        const Point centre = geometry.toWidget(Point{s.rect.midX(), s.rect.midY()});
        ++found[static_cast<int>(s.kind)];
        switch (s.kind) {
            case DecorationShape::Kind::roundedFill:
            case DecorationShape::Kind::circle:
                if (s.kind == DecorationShape::Kind::roundedFill && s.rect.width > 100) {
                    // The code background: at its right end, where no text is.
                    const Point inside =
                        geometry.toWidget(Point{s.rect.maxX() - 20, s.rect.midY()});
                    EXPECT_EQ(pixels.at(inside), "#d0d0f0");
                    // Its corner is rounded: the very corner pixel is the page.
                    EXPECT_EQ(pixels.at(geometry.toWidget(Point{s.rect.x + 0.5, s.rect.y + 0.5})),
                              "#ffffff");
                } else if (s.kind == DecorationShape::Kind::roundedFill) {
                    // The ticked box: its top middle, away from the check mark.
                    EXPECT_EQ(pixels.at(geometry.toWidget(
                                  Point{s.rect.midX(), s.rect.y + s.rect.height * 0.15})),
                              "#8000c0");
                } else {
                    EXPECT_EQ(pixels.at(centre), "#e01010");  // the bullet, in muted
                }
                break;
            case DecorationShape::Kind::fill:
                ++fills;
                EXPECT_EQ(pixels.at(Point{centre.x, centre.y}), hex(s.colour));
                break;
            case DecorationShape::Kind::roundedStroke:
                // The outline is drawn, the inside is not.
                EXPECT_EQ(pixels.at(geometry.toWidget(Point{s.rect.x, s.rect.midY()})), "#f0a000");
                EXPECT_EQ(pixels.at(centre), "#ffffff");
                break;
            case DecorationShape::Kind::checkMark: {
                // Halfway along the first stroke, the pixel whose centre lies nearest it.
                const Point half{(s.points[0].x + s.points[1].x) * 0.5,
                                 (s.points[0].y + s.points[1].y) * 0.5};
                const Point w = geometry.toWidget(half);
                EXPECT_EQ(pixels.at(Point{std::round(w.x) - 0.5, std::round(w.y) - 0.5}),
                          "#ffff00");
                break;
            }
        }
    }
    // One background, six bars and a rule, one bullet, two boxes and a check mark.
    EXPECT_EQ(fills, 7);
    EXPECT_EQ(found[static_cast<int>(DecorationShape::Kind::roundedFill)], 2);
    EXPECT_EQ(found[static_cast<int>(DecorationShape::Kind::circle)], 1);
    EXPECT_EQ(found[static_cast<int>(DecorationShape::Kind::roundedStroke)], 1);
    EXPECT_EQ(found[static_cast<int>(DecorationShape::Kind::checkMark)], 1);
}

}  // namespace

int main(int argc, char** argv) { return tolva::testing::runDisplayTests(argc, argv); }
