#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolva {

// Couples the vertical scroll position of a source editor and of a rendered preview, in both
// directions and by proportion of the scrollable height (content height minus visible height).
// The editor scrolls the preview with a fire-and-forget script; a wheel event over the preview
// asks the page for its position and the editor follows. Wheel events never start more than one
// query at a time: all that arrive while one is scheduled or running collapse into one more.
//
// The coupler reaches both views through the two small interfaces below, so it holds no widget;
// the GTK adapters implement them (App/Editing/Gtk/ScrollSyncAdapters.hpp). Views are held
// without ownership and detach themselves when they go. Main thread only.
class ScrollSync {
  public:
    // The editor's vertical scrolling: its offset from the top, its content height and its
    // visible height, all in the same unit.
    struct Geometry {
        double offset = 0;
        double contentHeight = 0;
        double visibleHeight = 0;
    };
    class Editor {
      public:
        virtual ~Editor() = default;
        // None while the editor shows no document.
        virtual std::optional<Geometry> geometry() const = 0;
        // Scrolls to `offset` from the top. May report the change back at once
        // (editorDidScroll) before returning.
        virtual void scrollTo(double offset) = 0;
    };

    // Two numbers read from the page, or none when the script failed or answered otherwise.
    using Answer = std::optional<std::pair<double, double>>;
    class Preview {
      public:
        virtual ~Preview() = default;
        // Evaluates `script` in the page and forgets it.
        virtual void run(const std::string& script) = 0;
        // Evaluates `script` and calls `answer` once, later, on the main loop, with the page's
        // answer when it is an array of exactly two numbers.
        virtual void query(const std::string& script, std::function<void(Answer)> answer) = 0;
        // Calls `work` once on the main loop after the current event has been handled.
        virtual void defer(std::function<void()> work) = 0;
    };

    // A reference to a coupler that reads null once the coupler is gone.
    class Ref {
      public:
        Ref() = default;
        ScrollSync* get() const {
            const std::shared_ptr<ScrollSync*> self = self_.lock();
            return self ? *self : nullptr;
        }
        explicit operator bool() const { return get() != nullptr; }

      private:
        friend class ScrollSync;
        explicit Ref(std::weak_ptr<ScrollSync*> self) : self_(std::move(self)) {}
        std::weak_ptr<ScrollSync*> self_;
    };

    ScrollSync();
    ScrollSync(const ScrollSync&) = delete;
    ScrollSync& operator=(const ScrollSync&) = delete;

    Ref ref() const { return Ref(self_); }

    // Attaching replaces the view held before; detaching forgets `view` only when it is the one
    // held, so a view that was replaced cannot detach its successor.
    void attachEditor(Editor* view);
    void detachEditor(const Editor* view);
    void attachPreview(Preview* view);
    void detachPreview(const Preview* view);

    // The editor's position as a fraction of its scrollable height: 0 when the content fits (a
    // scrollable height of 1 or less); none without an editor or its document.
    std::optional<double> editorFraction() const;

    // Scrolls the preview to `fraction` (clamped to 0...1); a value that is not finite, or a
    // missing preview, sends nothing.
    void scrollPreview(double fraction);

    // The editor's offset changed: the preview follows, unless the coupler itself is scrolling
    // the editor.
    void editorDidScroll();

    // A wheel event reached `view`: the editor follows the page once the page has answered.
    // Events of a view that is not the attached preview are ignored.
    void previewDidScroll(const Preview* view);

    // The two scripts, byte for byte. The fraction has six decimals whatever the locale.
    static std::string scrollScript(double fraction);
    static constexpr std::string_view queryScript =
        "[window.scrollY, Math.max(0, document.documentElement.scrollHeight - "
        "window.innerHeight)]";

  private:
    void scheduleQuery();
    void queryPreview();
    void answered(Answer answer);
    void scrollEditor(double fraction);

    Editor* editor_ = nullptr;
    Preview* preview_ = nullptr;
    bool applyingToEditor_ = false;
    bool queryInFlight_ = false;
    bool queryPending_ = false;
    std::shared_ptr<ScrollSync*> self_;
};

}  // namespace tolva
