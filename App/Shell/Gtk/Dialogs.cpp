/*
 * Puts up modal message dialogs without blocking: each public function shows its dialog and
 * returns, and the result arrives later through the response signal. makeDialog sets up what the
 * dialogs share, and the callers add buttons and one response handler. That handler calls dismiss
 * first and passes on the answer, if there is one, after it.
 */
#include "App/Shell/Gtk/Dialogs.hpp"

#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/messagedialog.h>

#include "Platform/Localization.hpp"

namespace tolva {

namespace {

// Positive numbers, because GTK's own responses such as CANCEL and DELETE_EVENT are negative and
// so can't be mistaken for one of these.
enum Response { save = 1, dontSave = 2, overwrite = 3 };

Gtk::MessageDialog& makeDialog(Gtk::Window* parent, const std::string& title,
                               const std::string& message, Gtk::MessageType type) {
    // The first false turns markup off, so a file name containing & or < is shown as it stands.
    auto* dialog =
        Gtk::make_managed<Gtk::MessageDialog>(title, false, type, Gtk::ButtonsType::NONE, true);
    if (parent) dialog->set_transient_for(*parent);
    dialog->set_modal(true);
    dialog->set_hide_on_close(true);  // destroyed by dismiss(), once
    if (!message.empty()) dialog->set_secondary_text(message);
    return *dialog;
}

// Hides the dialog now and destroys it once its signal handlers have returned.
void dismiss(Gtk::MessageDialog& dialog) {
    dialog.hide();
    // The dialog's signal holds the handler with its captured callback, so destroying the dialog
    // inside the handler could free the function that is still running.
    Glib::signal_idle().connect_once([&dialog] { dialog.destroy(); });
}

}  // namespace

void Dialogs::askToSave(Gtk::Window& parent, const std::string& name,
                        std::function<void(CloseFlow::Answer)> answer) {
    Gtk::MessageDialog& dialog = makeDialog(
        &parent,
        Glib::ustring::compose(_("Do you want to save the changes you made to \u201C%1\u201D?"),
                               name),
        _("Your changes will be lost if you don\u2019t save them."), Gtk::MessageType::WARNING);
    dialog.add_button(_("Don\u2019t Save"), dontSave);
    dialog.add_button(_("Cancel"), static_cast<int>(Gtk::ResponseType::CANCEL));
    dialog.add_button(_("Save"), save);
    dialog.set_default_response(save);
    dialog.signal_response().connect([&dialog, answer = std::move(answer)](int response) {
        // Hidden before the answer runs, because the answer may open the next dialog, such as the
        // overwrite question.
        dismiss(dialog);
        // Every response except the two named ones counts as cancel, so Escape and the window's
        // close button need no case of their own.
        answer(response == save       ? CloseFlow::Answer::save
               : response == dontSave ? CloseFlow::Answer::dontSave
                                      : CloseFlow::Answer::cancel);
    });
    dialog.present();
}

void Dialogs::askOverwrite(Gtk::Window& parent, const std::string& name,
                           std::function<void(bool)> answer) {
    Gtk::MessageDialog& dialog = makeDialog(
        &parent, Glib::ustring::compose(_("\u201C%1\u201D was changed by another program."), name),
        _("Saving replaces the file with this window\u2019s text, and the other changes are "
          "lost."),
        Gtk::MessageType::WARNING);
    dialog.add_button(_("Cancel"), static_cast<int>(Gtk::ResponseType::CANCEL));
    dialog.add_button(_("Overwrite"), overwrite);
    // Enter picks Cancel here, so overwriting takes a deliberate choice.
    dialog.set_default_response(static_cast<int>(Gtk::ResponseType::CANCEL));
    dialog.signal_response().connect([&dialog, answer = std::move(answer)](int response) {
        dismiss(dialog);
        answer(response == overwrite);
    });
    dialog.present();
}

void Dialogs::showError(Gtk::Window* parent, const std::string& title, const std::string& message,
                        Gtk::Application* application) {
    Gtk::MessageDialog& dialog = makeDialog(parent, title, message, Gtk::MessageType::ERROR);
    if (!parent && application)
        gtk_window_set_application(GTK_WINDOW(dialog.gobj()), application->gobj());
    // The handler ignores the number, so OK, Escape and closing the window all just dismiss the
    // message.
    dialog.add_button(_("OK"), static_cast<int>(Gtk::ResponseType::CANCEL));
    dialog.signal_response().connect([&dialog](int) { dismiss(dialog); });
    dialog.present();
}

}  // namespace tolva
