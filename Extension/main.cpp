// tolva-md-preview FILE [-o OUT] [--window]
//
// Renders a Markdown file as the preview page: prints the page to standard output, writes it
// to OUT with -o, or shows it in a preview window with --window.
#include <gtkmm/application.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "Extension/Gtk/PreviewWindow.hpp"
#include "Extension/PreviewProvider.hpp"

namespace {

constexpr std::string_view program = "tolva-md-preview";

struct Options {
    std::string file;
    std::optional<std::string> output;
    bool window = false;
};

int usage(std::string_view problem) {
    std::cerr << program << ": " << problem << "\n"
              << "usage: " << program << " FILE [-o OUT] [--window]\n";
    return 2;
}

bool writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        const int error = errno;
        std::cerr << program << ": cannot write " << path << ": "
                  << std::generic_category().message(error ? error : EIO) << "\n";
        return false;
    }
    return true;
}

bool writeStandardOutput(const std::string& data) {
    if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() ||
        std::fflush(stdout) != 0) {
        std::cerr << program
                  << ": cannot write to standard output: " << std::generic_category().message(errno)
                  << "\n";
        return false;
    }
    return true;
}

int showWindow(const std::string& title, const std::string& html, char* argv0) {
    auto app = Gtk::Application::create("org.tolvamd.TolvaMd.Preview",
                                        Gio::Application::Flags::NON_UNIQUE);
    char* arguments[] = {argv0, nullptr};
    return app->make_window_and_run<tolva::PreviewWindow>(1, arguments, title, html);
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    bool hasFile = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "-o") {
            if (i + 1 >= argc) return usage("-o needs a file name");
            options.output = argv[++i];
        } else if (!optionsEnded && argument == "--window") {
            options.window = true;
        } else if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            std::cout << "usage: " << program << " FILE [-o OUT] [--window]\n";
            return 0;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            return usage("unknown option " + std::string(argument));
        } else if (hasFile) {
            return usage("only one FILE may be given");
        } else {
            options.file = argument;
            hasFile = true;
        }
    }
    if (!hasFile) return usage("no FILE given");

    tolva::PreviewProvider::Reply reply;
    try {
        reply = tolva::PreviewProvider().providePreview(options.file);
    } catch (const tolva::PreviewProvider::Error& error) {
        std::cerr << program << ": " << error.what() << "\n";
        return 1;
    }

    if (options.output && !writeFile(*options.output, reply.data)) return 1;
    if (options.window) {
        const std::string title = std::filesystem::path(options.file).filename().string();
        return showWindow(title, reply.data, argv[0]);
    }
    if (!options.output && !writeStandardOutput(reply.data)) return 1;
    return 0;
}
