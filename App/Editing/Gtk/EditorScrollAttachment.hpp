#pragma once

#include <gtkmm/adjustment.h>

#include "App/Editing/ScrollSync.hpp"

namespace tolva {

// Attaches an editor's vertical adjustment to a coupler for as long as it lives: the
// adjustment's value changes drive the preview, and the coupler scrolls the editor through it.
// Either side may go first; a coupler that is gone is simply no longer told.
class EditorScrollAttachment : public ScrollSync::Editor {
  public:
    EditorScrollAttachment(ScrollSync& sync, Glib::RefPtr<Gtk::Adjustment> adjustment);
    ~EditorScrollAttachment() override;
    EditorScrollAttachment(const EditorScrollAttachment&) = delete;
    EditorScrollAttachment& operator=(const EditorScrollAttachment&) = delete;

    std::optional<ScrollSync::Geometry> geometry() const override;
    void scrollTo(double offset) override;

  private:
    ScrollSync::Ref sync_;
    Glib::RefPtr<Gtk::Adjustment> adjustment_;
    sigc::connection changed_;
};

}  // namespace tolva
