// The preview host program, run as a user runs it: its output, its exit status and its
// one-line errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/Support/TempFolder.hpp"

using tolva::testing::readFile;
using tolva::testing::TempFolder;
using tolva::testing::writeFile;

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string output;  // standard output and standard error together
};

const fs::path host = fs::path(TOLVA_TEST_BINARY_DIR) / "bin" / "tolva-md-preview";

Result run(const std::string& arguments, bool mergeErrors = true,
           const std::string& environment = "") {
    const std::string command = environment + " '" + host.string() + "' " + arguments +
                                (mergeErrors ? " 2>&1" : " 2>/dev/null");
    Result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[65536];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.output.append(buffer, count);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class PreviewHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(host)) GTEST_SKIP() << "the host program is not built";
    }
    TempFolder dir;
};

}  // namespace

TEST_F(PreviewHostTest, PrintsThePageOrWritesIt) {
    writeFile(dir / "a.md", "# Hi");
    const Result printed = run("'" + (dir / "a.md").string() + "'", false);
    EXPECT_EQ(printed.status, 0);
    EXPECT_TRUE(printed.output.starts_with("<!doctype html>\n"));
    EXPECT_TRUE(printed.output.ends_with("<body><main><h1>Hi</h1>\n</main></body></html>"));

    const Result written =
        run("'" + (dir / "a.md").string() + "' -o '" + (dir / "a.html").string() + "'");
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.output, "");
    EXPECT_EQ(readFile(dir / "a.html"), printed.output);
}

TEST_F(PreviewHostTest, ClearErrors) {
    writeFile(dir / "a.md", "x");
    const std::string missing = (dir / "missing.md").string();
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"missing file", "'" + missing + "'", 1,
         "tolva-md-preview: cannot open " + missing + ": No such file or directory\n"},
        {"folder", "'" + dir.path().string() + "'", 1,
         "tolva-md-preview: " + dir.path().string() + " is a folder, not a file\n"},
        {"device", "/dev/zero", 1, "tolva-md-preview: /dev/zero is not a regular file\n"},
        {"no file", "", 2,
         "tolva-md-preview: no FILE given\nusage: tolva-md-preview FILE [-o OUT] [--window]\n"},
        {"unknown option", "--nope", 2,
         "tolva-md-preview: unknown option --nope\nusage: tolva-md-preview FILE [-o OUT] "
         "[--window]\n"},
        {"unwritable output", "'" + (dir / "a.md").string() + "' -o '" + dir.path().string() + "'",
         1, "tolva-md-preview: cannot write " + dir.path().string() + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
    }
}

// --window hands the whole command line to the window program, which reads the file before it
// opens a window; without that program the preview says so.
TEST_F(PreviewHostTest, TheWindowProgramTakesTheCommandLine) {
    const std::string missing = (dir / "missing.md").string();
    const fs::path window = host.parent_path() / "tolva-md-preview-window";
    const Result result = run("--window '" + missing + "'");
    EXPECT_EQ(result.status, 1);
    if (fs::exists(window)) {
        EXPECT_EQ(result.output,
                  "tolva-md-preview: cannot open " + missing + ": No such file or directory\n");
    } else {
        EXPECT_TRUE(result.output.starts_with("tolva-md-preview: cannot start the preview window "))
            << result.output;
    }
}

// Printing or writing a page loads no display library: the dynamic loader's own account of
// the objects it opens names none of GTK, GDK, WebKit, Pango, fontconfig, cairo, X or Wayland
// (nor GIO, which the page does not need either, nor libcurl, opened only for a page with
// images to load).
TEST_F(PreviewHostTest, APageLoadsNoDisplayLibrary) {
    writeFile(dir / "a.md", "# Hi\n\n| a |\n|---|\n| $x$ |\n\n```js\nlet x = 1;\n```\n");
    const fs::path log = dir / "loader";
    const Result result =
        run("'" + (dir / "a.md").string() + "' -o '" + (dir / "a.html").string() + "'", true,
            "LD_DEBUG=files LD_DEBUG_OUTPUT='" + log.string() + "'");
    EXPECT_EQ(result.status, 0);
    std::string opened;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with("loader"))
            opened += readFile(entry.path());
    }
    ASSERT_NE(opened.find("file=libcmark-gfm"), std::string::npos) << "the loader's log is empty";
    for (const char* library : {"libgtk", "libgdk", "libwebkit", "libjavascriptcore", "libpango",
                                "libfontconfig", "libcairo", "libharfbuzz", "libX11", "libxcb",
                                "libwayland", "libEGL", "libepoxy", "libgio", "libcurl"}) {
        EXPECT_EQ(opened.find(std::string("file=") + library), std::string::npos) << library;
    }
}
