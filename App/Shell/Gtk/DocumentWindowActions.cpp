// The document window's commands, each a window action ("win." + name), so that the header
// bar, the menus, the accelerators and the session bus all reach the same code.
#include <giomm/simpleaction.h>

#include "App/Shell/Gtk/DocumentWindow.hpp"
#include "App/Shell/ViewMode.hpp"

namespace tolva {

void DocumentWindow::addActions() {
    add_action("save", [this] { save(); });
    add_action("save-as", [this] { saveAs(); });
    add_action("close", [this] { requestClose(); });
    add_action("export-pdf", [this] { exportDocument(EditorValues::ExportKind::pdf); });
    add_action("export-html", [this] { exportDocument(EditorValues::ExportKind::html); });
    add_action("toggle-markdown", [this] { setModeRaw(ViewMode::toggledMarkdown(modeRaw_)); });
    add_action("toggle-split", [this] { setModeRaw(ViewMode::toggledSplit(modeRaw_)); });

    // The mode control's three buttons name this action with their mode as its target; its
    // state is the stored name, so a name that is none of the three selects no button.
    auto mode = Gio::SimpleAction::create("mode", Glib::VARIANT_TYPE_STRING,
                                          Glib::Variant<Glib::ustring>::create(modeRaw_));
    mode->signal_activate().connect([this](const Glib::VariantBase& target) {
        setModeRaw(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(target).get());
    });
    mode->signal_change_state().connect([this](const Glib::VariantBase& value) {
        setModeRaw(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get());
    });
    add_action(mode);
}

}  // namespace tolva
