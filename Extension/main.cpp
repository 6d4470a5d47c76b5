// tolva-md-preview FILE [-o OUT] [--window]
//
// Renders a Markdown file as the preview page: prints the page to standard output, or writes
// it to OUT with -o. This program loads no display library, so that it starts as fast as a
// command-line tool; for --window it hands its whole command line to the window program,
// which renders the page the same way and shows it.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <variant>

#include "Extension/PreviewCommand.hpp"
#include "Platform/Localization.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* windowProgram = "tolva-md-preview-window";

// The window program: beside this one (the build tree), else in <prefix>/libexec/tolva-md.
fs::path windowProgramPath() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return windowProgram;
    const fs::path beside = self.parent_path() / windowProgram;
    if (fs::exists(beside, error)) return beside;
    return self.parent_path().parent_path() / "libexec" / "tolva-md" / windowProgram;
}

int startWindow(char* argv[]) {
    const fs::path path = windowProgramPath();
    ::execv(path.c_str(), argv);
    const int error = errno;
    std::cerr << tolva::PreviewCommand::program << ": "
              << tolva::compose(_("cannot start the preview window %1: %2"),
                                {path.string(), std::strerror(error)})
              << "\n";
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const auto parsed = tolva::PreviewCommand::parse(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const auto& options = std::get<tolva::PreviewCommand::Options>(parsed);
    if (options.window) return startWindow(argv);
    return tolva::PreviewCommand::run(options);
}
