#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tolva {

// The command line of `tolva-md-preview FILE [-o OUT] [--window]` and its work without a
// window: shared by the program, which loads no display library, and by the window program
// that it starts for --window.
struct PreviewCommand {
    struct Options {
        std::string file;
        std::optional<std::string> output;
        bool window = false;
    };

    // The options, or the exit status of a command line that asks for no work: 0 after the
    // help, 2 after a usage error (both printed).
    static std::variant<Options, int> parse(int argc, char* argv[]);

    // Renders the file and writes the page to OUT when given; prints it to standard output
    // when there is neither OUT nor a window. Errors are printed as one line. The exit status
    // (0 or 1), and the page when it was rendered.
    static int run(const Options& options, std::string* page = nullptr);

    // The name the program's messages start with.
    static constexpr const char* program = "tolva-md-preview";
};

}  // namespace tolva
