// The preview program as a whole process beside the parser's own command-line program with
// the same extensions and options (`cmark-gfm --smart -e table -e strikethrough -e tasklist`),
// each printing to /dev/null: an empty file, and the 1 MB and 10 MB mixed documents. The two
// programs alternate in one loop, so that both meet the same state of the machine, and the
// medians are compared. The preview program reads at most its first 2,000,000 bytes of a file,
// so the 10 MB document is also timed through cmark-gfm on those first bytes.
//
// usage: PreviewProcessBench [ROUNDS [PROGRAM]]
//   ROUNDS: default 15 (the 10 MB document takes a third of them); PROGRAM: another build of
//   the preview program to time instead of the one beside this benchmark.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/MixedCorpus.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program with its output to /dev/null; the wall time in milliseconds, or -1.
double runOnce(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

fs::path programPath(const char* name, const fs::path& fallback) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path built = self.parent_path().parent_path() / "bin" / name;
    return !error && fs::exists(built) ? built : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const fs::path preview =
        argc > 2 ? fs::path(argv[2]) : programPath("tolva-md-preview", "tolva-md-preview");
    const fs::path cmark = "/usr/bin/cmark-gfm";
    if (!fs::exists(preview) || !fs::exists(cmark)) {
        std::fprintf(stderr, "needs %s and %s (package cmark-gfm)\n", preview.c_str(),
                     cmark.c_str());
        return 1;
    }

    const fs::path dir =
        fs::temp_directory_path() / ("tolva-process-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Document {
        const char* name;
        fs::path file;
        fs::path capped;  // the first 2,000,000 bytes, when the file is longer
        int rounds;
    };
    const auto write = [&](const char* name, const std::string& text) {
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    };
    const std::string ten = tolva::bench::corpus(10'000'000);
    std::vector<Document> documents = {
        {"empty", write("empty.md", ""), {}, rounds * 2},
        {"1 MB", write("1.md", tolva::bench::corpus(1'000'000)), {}, rounds},
        {"10 MB", write("10.md", ten), write("10-capped.md", ten.substr(0, 2'000'000)),
         std::max(3, rounds / 3)},
    };

    // The preview reads at most the first 2 MB of a file: for the 10 MB document the last two
    // columns give cmark-gfm's time on that part and the ratio to it.
    std::printf("%-6s %12s %12s %8s %18s %10s\n", "file", "preview ms", "cmark-gfm ms", "ratio",
                "cmark-gfm 2 MB ms", "ratio 2 MB");
    for (const Document& document : documents) {
        std::vector<double> ours, theirs, theirsCapped;
        const std::vector<std::string> cmarkArguments = {
            cmark.string(), "--smart", "-e", "table", "-e", "strikethrough", "-e", "tasklist"};
        for (int i = 0; i < document.rounds; ++i) {
            ours.push_back(runOnce({preview.string(), document.file.string()}));
            std::vector<std::string> command = cmarkArguments;
            command.push_back(document.file.string());
            theirs.push_back(runOnce(command));
            if (!document.capped.empty()) {
                command.back() = document.capped.string();
                theirsCapped.push_back(runOnce(command));
            }
        }
        const double a = median(ours);
        const double b = median(theirs);
        std::printf("%-6s %12.2f %12.2f %8.2f", document.name, a, b, b > 0 ? a / b : 0);
        if (!theirsCapped.empty()) {
            const double c = median(theirsCapped);
            std::printf(" %18.2f %10.2f", c, c > 0 ? a / c : 0);
        }
        std::printf("\n");
    }
    fs::remove_all(dir);
    return 0;
}
