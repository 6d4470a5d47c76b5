// PDF export under a display server: the time from the request to the file written, for a
// 1 MB document and for the README, beside HTMLPage::render of the same text with the print
// CSS.
//   xvfb-run -a build/bench/PdfExportBench
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "App/Shell/Gtk/PdfExporter.hpp"
#include "App/Shell/PrintPage.hpp"
#include "GuiBenchSupport.hpp"
#include "Shared/HTMLPage.hpp"

using namespace tolva;
using namespace tolva::bench;

namespace {

void measure(const char* name, const std::string& text, int rounds) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path target = folder / "tolva-pdf-bench.pdf";
    std::vector<double> renders;
    std::vector<double> exports;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        const std::string page = HTMLPage::render(text, folder, PrintPage::css(FontSettings{}));
        renders.push_back(milliseconds(Clock::now() - start));
    }
    StallMeter meter;
    double stall = 0;
    for (int i = 0; i < rounds; ++i) {
        meter.reset();
        bool done = false;
        std::optional<std::string> error;
        const Clock::time_point start = Clock::now();
        PdfExporter::exportPdf(text, folder, PaperSize::a4, FontSettings{}, target,
                               [&](std::optional<std::string> result) {
                                   error = std::move(result);
                                   done = true;
                               });
        spinUntil([&] { return done; });
        exports.push_back(milliseconds(Clock::now() - start));
        stall = std::max(stall, meter.longestMilliseconds());
        if (error) std::printf("%s: export failed: %s\n", name, error->c_str());
    }
    const auto size = std::filesystem::file_size(target);
    int pages = 0;
    if (FILE* info = ::popen(("pdfinfo '" + target.string() + "'").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, info)) std::sscanf(line, "Pages: %d", &pages);
        ::pclose(info);
    }
    std::filesystem::remove(target);
    std::printf(
        "%s (%zu bytes): HTMLPage::render median %.2f ms; PDF export median %.1f ms "
        "(min %.1f, max %.1f), %d pages, %ju bytes; longest main-loop stall %.1f ms\n",
        name, text.size(), median(renders), median(exports),
        *std::min_element(exports.begin(), exports.end()),
        *std::max_element(exports.begin(), exports.end()), pages, static_cast<uintmax_t>(size),
        stall);
}

}  // namespace

int main() {
    if (!gtk_init_check()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    Gtk::init_gtkmm_internals();
    std::ifstream readme(std::filesystem::path(TOLVA_SOURCE_DIR) / "README.md");
    const std::string readmeText((std::istreambuf_iterator<char>(readme)),
                                 std::istreambuf_iterator<char>());
    // The first export of a process also starts WebKit and loads the print backends (about
    // 45 ms on the main loop, once); it is left out of the figures.
    measure("warm-up", "# Warm-up\n", 1);
    measure("README.md", readmeText, 7);
    measure("1 MB document", mixedDocument(1'000'000, 0), 3);
    return 0;
}
