#pragma once

#include <functional>
#include <string>

#include "App/Shell/CloseFlow.hpp"

namespace Gtk {
class Application;
class Window;
}  // namespace Gtk

namespace tolva {

// The application's questions and error messages, each its own dialog window over `parent`.
// Every answer arrives once, through the callback, after the dialog has gone.
struct Dialogs {
    // "Save changes?" with Save, Don't Save and Cancel; Escape or closing it cancels.
    static void askToSave(Gtk::Window& parent, const std::string& name,
                          std::function<void(CloseFlow::Answer)> answer);
    // Another program changed the file since it was read: Overwrite or Cancel (true: overwrite).
    static void askOverwrite(Gtk::Window& parent, const std::string& name,
                             std::function<void(bool)> answer);
    // An error with its title, message and an "OK" button. Without a parent it is a window of
    // `application`, which keeps it running while the message shows.
    static void showError(Gtk::Window* parent, const std::string& title, const std::string& message,
                          Gtk::Application* application = nullptr);
};

}  // namespace tolva
