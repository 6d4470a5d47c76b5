#pragma once

#include "App/Editing/Gtk/DecoratedView.hpp"
#include "App/Editing/Gtk/LiveViewInput.hpp"

namespace tolva {

class LiveTextView;

// Gives a live text view what it shows and does beyond styled text: the decorations drawn in
// its below-text layer, and its mouse and editing keys. Made by the view for itself.
class LiveViewDecorations : public DecoratedView {
  public:
    explicit LiveViewDecorations(LiveTextView& view);
    ~LiveViewDecorations() override;
    LiveViewDecorations(const LiveViewDecorations&) = delete;
    LiveViewDecorations& operator=(const LiveViewDecorations&) = delete;

    LiveViewInput& input() { return input_; }

    Gtk::TextView& textView() override;
    const AttributedText& storage() const override;
    const TextTagMirror& mirror() const override;
    const Palette& palette() const override;
    const FontSettings& fonts() const override;
    bool composing() const override;
    TextRange selection() const override;
    void select(TextRange range) override;
    void scrollToSelection() override;
    bool replace(TextRange range, std::u16string_view text) override;
    void beginAction() override;
    void endAction() override;

  private:
    LiveTextView& view_;
    LiveViewInput input_;
};

}  // namespace tolva
