#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/PaperSize.hpp"

namespace tolva {

// Turns a document into a PDF file: the page is rendered off the main loop with the print
// palette and rules, loaded into a web view that is never shown, and printed straight into
// `target` by the file printer, with no dialog. Every export is self-contained; several may
// run at once.
struct PdfExporter {
    // Main thread. `done` is called once, later, on the main loop: with none when a new PDF was
    // written at `target`, otherwise with a message for the user.
    static void exportPdf(std::string markdown, std::filesystem::path baseDir, PaperSize paper,
                          FontSettings fonts, std::filesystem::path target,
                          std::function<void(std::optional<std::string> error)> done);
};

}  // namespace tolva
