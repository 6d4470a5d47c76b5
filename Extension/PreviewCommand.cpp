/*
 * Turns a command line into a rendered page. parse() yields either Options or an exit status to
 * return at once: 0 after help, 2 after a usage error. run() gets the page from PreviewProvider,
 * writes it where the options say and can hand it to the caller, returning 1 when rendering or
 * writing fails. Problems go to standard error, apart from the page.
 */
#include "Extension/PreviewCommand.hpp"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>

#include "Extension/PreviewProvider.hpp"
#include "Platform/Localization.hpp"

namespace tolva {

namespace {

constexpr std::string_view usageLine = "FILE [-o OUT] [--window]";

int usage(const std::string& problem) {
    std::cerr << PreviewCommand::program << ": " << problem << "\n"
              << _("usage:") << " " << PreviewCommand::program << " " << usageLine << "\n";
    return 2;
}

bool writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes what is still buffered, so it comes before the test; a full disk may show up
    // only here.
    out.close();
    if (!out) {
        // Streams need not set errno, so 0 is reported as a general input/output error.
        const int error = errno;
        std::cerr << PreviewCommand::program << ": "
                  << compose(_("cannot write %1: %2"),
                             {path, std::generic_category().message(error ? error : EIO)})
                  << "\n";
        return false;
    }
    return true;
}

bool writeStandardOutput(const std::string& data) {
    // fwrite may only fill the buffer; the flush brings a late write error to light.
    if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() ||
        std::fflush(stdout) != 0) {
        std::cerr << PreviewCommand::program << ": "
                  << compose(_("cannot write to standard output: %1"),
                             {std::generic_category().message(errno)})
                  << "\n";
        return false;
    }
    return true;
}

}  // namespace

std::variant<PreviewCommand::Options, int> PreviewCommand::parse(int argc, char* argv[]) {
    Options options;
    bool hasFile = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "-o") {
            if (i + 1 >= argc) return usage(_("-o needs a file name"));
            options.output = argv[++i];
        } else if (!optionsEnded && argument == "--window") {
            options.window = true;
        } else if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            std::cout << _("usage:") << " " << program << " " << usageLine << "\n";
            return 0;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            // A lone "-" does not get here: it counts as a FILE, as does any argument after "--".
            return usage(compose(_("unknown option %1"), {argument}));
        } else if (hasFile) {
            return usage(_("only one FILE may be given"));
        } else {
            options.file = argument;
            hasFile = true;
        }
    }
    if (!hasFile) return usage(_("no FILE given"));
    return options;
}

int PreviewCommand::run(const Options& options, std::string* page) {
    PreviewProvider::Reply reply;
    try {
        reply = PreviewProvider().providePreview(options.file);
    } catch (const PreviewProvider::Error& error) {
        std::cerr << program << ": " << error.what() << "\n";
        return 1;
    }
    if (options.output && !writeFile(*options.output, reply.data)) return 1;
    // With a window and no OUT, the page is written nowhere and goes only to the caller.
    if (!options.output && !options.window && !writeStandardOutput(reply.data)) return 1;
    // Moved last, because the writes above still need the data.
    if (page) *page = std::move(reply.data);
    return 0;
}

}  // namespace tolva
