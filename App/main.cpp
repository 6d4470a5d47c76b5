// tolva-md [FILE...]: the Markdown editor. Each file opens in its own window; with none, the
// windows of the last session come back. A second start hands its files to the running
// program and exits.
#include <glib.h>

#include "App/Shell/BundledFonts.hpp"
#include "App/Shell/Gtk/TolvaMdApplication.hpp"

int main(int argc, char* argv[]) {
    // Before anything makes a font: the toolkit reads the font configuration once.
    tolva::BundledFonts::registerForProcess();
    g_set_application_name("Tolva md");
    auto application = tolva::TolvaMdApplication::create();
    return application->run(argc, argv);
}
