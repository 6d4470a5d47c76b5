// PDF export with the real web view and print backend under a display server, read back with
// poppler's pdfinfo, pdftotext and pdftoppm.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "App/Shell/Gtk/PdfExporter.hpp"
#include "tests/Support/DisplayTestMain.hpp"
#include "tests/Support/TempFolder.hpp"
#include "tests/Support/WebViewTesting.hpp"

using tolva::FontSettings;
using tolva::PaperSize;
using tolva::PdfExporter;
using tolva::testing::spinUntil;

namespace {

// Collects a shell command's standard output and ignores its exit status. If the pipe cannot be
// opened the result is empty. Appending by length keeps zero bytes, which the binary image data
// read by pageHasColour can contain.
std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

// Single quotes keep spaces and shell characters literal; the path must not contain a single quote
// itself.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The "Page size" line of pdfinfo, e.g. "595 x 842 pts (A4)".
std::string pageSize(const std::filesystem::path& pdf) {
    // The match points into info, so info has to be a named variable that outlives the search.
    // Without a match the whole output is returned, error text included through 2>&1, and a failed
    // comparison then shows what pdfinfo said.
    std::smatch match;
    const std::string info = output("pdfinfo " + quoted(pdf) + " 2>&1");
    if (!std::regex_search(info, match, std::regex("Page size:\\s+([^\\n]*)"))) return info;
    return match[1];
}

// A small opaque PNG of one colour, written beside the document.
void writePNG(const std::filesystem::path& file, guchar red, guchar green, guchar blue) {
    // 16 * 16 pixels of four bytes make 1024 bytes, in rows of 64. g_bytes_new copies them, so the
    // vector need not outlive the texture.
    std::vector<guchar> pixels;
    for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {red, green, blue, 255});
    GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
    GdkTexture* texture = gdk_memory_texture_new(16, 16, GDK_MEMORY_R8G8B8A8, bytes, 16 * 4);
    EXPECT_TRUE(gdk_texture_save_to_png(texture, file.c_str()));
    g_object_unref(texture);
    g_bytes_unref(bytes);
}

// Whether the first page, rendered at 40 dpi, has a pixel of exactly this colour.
bool pageHasColour(const std::filesystem::path& pdf, int red, int green, int blue) {
    // With no output name pdftoppm writes the image to standard output. At 40 dpi an A4 page is
    // about 331 by 468 pixels, small enough to scan byte by byte.
    const std::string ppm = output("pdftoppm -r 40 -f 1 -l 1 " + quoted(pdf));
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    // Skips the single whitespace byte that ends the header. The pixels are then read with get(),
    // because >> would drop bytes that happen to equal a space or newline.
    in.get();
    if (magic != "P6" || depth != 255) return false;
    for (int i = 0; i < width * height; ++i) {
        const int r = in.get(), g = in.get(), b = in.get();
        // Tested before comparing, so that data cut short ends the search instead of being taken
        // for a colour.
        if (!in) return false;
        if (r == red && g == green && b == blue) return true;
    }
    return false;
}

// Covers the parts the first test looks for: a table, an image named relative to the base folder,
// a code block with a background, and a closed details element whose words must still appear in
// the PDF.
const char* const document =
    "# Quarterly Harvest Report\n\n"
    "The orchard yielded *plenty* this season.\n\n"
    "| Fruit | Crates |\n|---|---|\n| Apples | 120 |\n| Pears | 45 |\n\n"
    "Area of the plot: $a^2 + b^2$\n\n"
    "$$\\frac{1}{2}$$\n\n"
    "![orchard](orchard.png)\n\n"
    "```cpp\nint harvest = 42;\n```\n\n"
    "<details><summary>Notes</summary>Hidden ledger words</details>\n";

class PdfExporterTest : public ::testing::Test {
  protected:
    // Exports and waits for the one report.
    std::optional<std::string> exportTo(const std::filesystem::path& target,
                                        PaperSize paper = PaperSize::a4,
                                        const std::string& markdown = document) {
        // The callback writes to these locals, so the function spins until it has run. The result
        // is empty on success; it is also empty after a timeout, but then the expectations below
        // have already failed.
        int reports = 0;
        std::optional<std::string> error;
        PdfExporter::exportPdf(markdown, folder.path(), paper, FontSettings{}, target,
                               [&](std::optional<std::string> result) {
                                   ++reports;
                                   error = std::move(result);
                               });
        EXPECT_EQ(reports, 0) << "reported before the main loop ran";
        EXPECT_TRUE(spinUntil([&] { return reports > 0; }, std::chrono::seconds(60)));
        // Keeps the loop running a little longer so that a second report would be counted.
        tolva::testing::spinFor(std::chrono::milliseconds(200));
        EXPECT_EQ(reports, 1);
        return error;
    }

    tolva::testing::TempFolder folder;
};

TEST_F(PdfExporterTest, A4DocumentHoldsItsWordsOnA4Pages) {
    // Written before the export starts, as the document names it relative to the folder passed as
    // base.
    writePNG(folder / "orchard.png", 200, 30, 30);
    const std::filesystem::path pdf = folder / "report.pdf";
    ASSERT_EQ(exportTo(pdf), std::nullopt);

    EXPECT_EQ(pageSize(pdf), "595 x 842 pts (A4)");
    // The final "-" sends the text to standard output instead of a file beside the PDF.
    const std::string text = output("pdftotext -layout " + quoted(pdf) + " -");
    for (const char* word :
         {"Quarterly Harvest Report", "orchard yielded", "Fruit", "Crates", "Apples", "120",
          "Pears", "45", "harvest", "42", "Notes", "Hidden ledger words"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word << " missing from:\n" << text;
    }
    // The image and the code block's background are printed.
    EXPECT_TRUE(pageHasColour(pdf, 200, 30, 30)) << "the local image is not on the page";
    // The colour is 244, 244, 241 in decimal, close to white but distinct from plain paper, and
    // the match must be exact.
    EXPECT_TRUE(pageHasColour(pdf, 0xf4, 0xf4, 0xf1)) << "backgrounds were not printed";
}

TEST_F(PdfExporterTest, LetterPagesAndAnOldFileIsReplaced) {
    const std::filesystem::path pdf = folder / "letter.pdf";
    // If these contents survived, pdfinfo would find no page size and the comparison below would
    // fail. Letter is 8.5 by 11 inches, which at 72 points an inch gives 612 x 792.
    std::ofstream(pdf) << "old contents";
    ASSERT_EQ(exportTo(pdf, PaperSize::letter, "# Letter page\n\nshort text\n"), std::nullopt);
    EXPECT_EQ(pageSize(pdf), "612 x 792 pts (letter)");
    EXPECT_NE(output("pdftotext " + quoted(pdf) + " -").find("Letter page"), std::string::npos);
}

// Root ignores permission bits, so the failing targets here fail for every user: a path
// below a regular file (not a folder) and a path that names a folder.
TEST_F(PdfExporterTest, UnwritableTargetEndsWithAnError) {
    std::ofstream(folder / "plain.txt") << "a file, not a folder";
    std::filesystem::create_directory(folder / "taken.pdf");
    for (const std::filesystem::path& target :
         {folder / "plain.txt" / "out.pdf", folder / "taken.pdf"}) {
        const std::optional<std::string> error = exportTo(target, PaperSize::a4, "# Nowhere\n");
        ASSERT_NE(error, std::nullopt) << target;
        // The message has to name the file concerned, here "out.pdf" and then "taken.pdf".
        EXPECT_NE(error->find(target.filename().string()), std::string::npos) << *error;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.pdf"));
    // An exact listing, so a partial or temporary file left behind by a failed export would show
    // up as an extra name.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"plain.txt", "taken.pdf"}));
}

TEST_F(PdfExporterTest, SeveralExportsAtOnceEachWriteTheirOwnFile) {
    int reports = 0;
    // Sized up front because the callbacks assign by index and may finish in any order.
    std::vector<std::optional<std::string>> errors(3);
    for (int i = 0; i < 3; ++i) {
        // All three exports start before the main loop runs again, so they overlap. The index is
        // captured by copy, since the callbacks run after this loop has ended.
        PdfExporter::exportPdf("# Copy " + std::to_string(i) + "\n", folder.path(), PaperSize::a4,
                               FontSettings{}, folder / ("copy" + std::to_string(i) + ".pdf"),
                               [&, i](std::optional<std::string> error) {
                                   errors[i] = std::move(error);
                                   ++reports;
                               });
    }
    // Fatal because an untouched entry in errors is empty too and would look like success.
    ASSERT_TRUE(spinUntil([&] { return reports == 3; }, std::chrono::seconds(90)));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(errors[i], std::nullopt) << i;
        const std::filesystem::path pdf = folder / ("copy" + std::to_string(i) + ".pdf");
        EXPECT_NE(output("pdftotext " + quoted(pdf) + " -").find("Copy " + std::to_string(i)),
                  std::string::npos);
    }
}

TEST_F(PdfExporterTest, WebProcessEndingMidwayEndsTheExportWithAnError) {
    // 4000 sections make the page slow enough to render that the kill below lands while the export
    // is still under way.
    std::string markdown;
    for (int i = 0; i < 4000; ++i)
        markdown += "## Part " + std::to_string(i) + "\n\nSome words.\n\n";
    const std::filesystem::path pdf = folder / "never.pdf";
    int reports = 0;
    std::optional<std::string> error;
    PdfExporter::exportPdf(markdown, folder.path(), PaperSize::a4, FontSettings{}, pdf,
                           [&](std::optional<std::string> result) {
                               ++reports;
                               error = std::move(result);
                           });
    // The web process starts asynchronously, so wait until there is one to kill; the short spin
    // afterwards lets it get into its work.
    ASSERT_TRUE(spinUntil([] { return !tolva::testing::webProcesses().empty(); }));
    tolva::testing::spinFor(std::chrono::milliseconds(200));
    // SIGKILL cannot be caught, so the process gets no chance to report anything itself and the
    // exporter has to notice its end.
    for (const pid_t pid : tolva::testing::webProcesses()) ::kill(pid, SIGKILL);
    ASSERT_TRUE(spinUntil([&] { return reports > 0; }, std::chrono::seconds(30)));
    tolva::testing::spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(error, "The page stopped rendering before the PDF was written.");
    // A failed export must leave nothing at the target, not even a partial file.
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace

int main(int argc, char** argv) { return tolva::testing::runDisplayTests(argc, argv); }
