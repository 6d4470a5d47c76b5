// tolva-md-preview-window FILE [-o OUT] [--window]
//
// The window of `tolva-md-preview --window`, which starts this program with its own command
// line: renders the file as the preview program does (writing OUT with -o) and shows the page
// in an 820 x 900 preview window. Only this program loads GTK and WebKit.
#include <gtkmm/application.h>

#include <filesystem>
#include <string>
#include <variant>

#include "Extension/Gtk/PreviewWindow.hpp"
#include "Extension/PreviewCommand.hpp"

int main(int argc, char* argv[]) {
    const auto parsed = tolva::PreviewCommand::parse(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    auto options = std::get<tolva::PreviewCommand::Options>(parsed);
    options.window = true;
    std::string page;
    if (const int status = tolva::PreviewCommand::run(options, &page); status != 0) return status;

    const std::string title = std::filesystem::path(options.file).filename().string();
    auto app = Gtk::Application::create("org.tolvamd.TolvaMd.Preview",
                                        Gio::Application::Flags::NON_UNIQUE);
    char* arguments[] = {argv[0], nullptr};
    return app->make_window_and_run<tolva::PreviewWindow>(1, arguments, title, page);
}
