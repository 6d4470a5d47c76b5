// Hostile tables at 0.5, 1 and 2 MB (the preview's cap) through the whole page render and
// through the live editor's parse (at its own cap): the bytes per second must not fall as the
// size grows, and the peak memory of each render stays small. Each shape and size is rendered
// in a child process first, which reports its peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "App/Editing/LiveStyler.hpp"
#include "Platform/Unicode.hpp"
#include "Shared/HTMLPage.hpp"

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A wide header over many one-cell rows, runs of pipes under a small header, full rows of a
// very wide table, and a paragraph under repeated delimiter rows that match no header.
std::string shape(int kind, std::size_t size) {
    switch (kind) {
        case 0:
            return "|" + repeat("abcdefghijklmno|", 2'000) + "\n|" +
                   repeat("---------------|", 2'000) + "\n" + repeat("x\n", (size - 64'010) / 2);
        case 1:
            return "| a | b |\n|---|---|\n" + repeat(repeat("|", 30'000) + "\n", size / 30'001);
        case 2:
            return "|" + repeat("a|", 10'000) + "\n|" + repeat("-|", 10'000) + "\n" +
                   repeat("|" + repeat("b|", 10'000) + "\n", (size - 40'010) / 20'002);
        default:
            return repeat("a|b|c\n-|-\n", size / 10);
    }
}

const char* shapeName(int kind) {
    static const char* names[] = {"wide header", "pipe runs", "full rows", "delimiter rows"};
    return names[kind];
}

void BM_TablePage(benchmark::State& state) {
    const std::string text =
        shape(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)) * 500'000);
    for (auto _ : state) {
        std::string page = tolva::HTMLPage::render(text, "/nonexistent", "");
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(shapeName(static_cast<int>(state.range(0))));
}

void BM_TableLiveParse(benchmark::State& state) {
    const std::u16string text = tolva::unicode::fromUTF8(
        shape(static_cast<int>(state.range(0)), tolva::LiveStyler::plainLimit));
    for (auto _ : state) {
        tolva::LiveStyler::Parsed parsed = tolva::LiveStyler::parse(text);
        benchmark::DoNotOptimize(&parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(shapeName(static_cast<int>(state.range(0))));
}

// Half-megabyte steps: 1, 2 and 4 are 0.5, 1 and 2 MB.
BENCHMARK(BM_TablePage)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 4}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_TableLiveParse)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// The peak resident memory of one render in a fresh child process, in MB.
long peakMegabytes(int kind, std::size_t size) {
    int channel[2];
    if (::pipe(channel) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string text = shape(kind, size);
        const std::string page = tolva::HTMLPage::render(text, "/nonexistent", "");
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const long peak = usage.ru_maxrss / 1024;
        [[maybe_unused]] const ssize_t written = ::write(channel[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(channel[1]);
    long peak = -1;
    if (::read(channel[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak)) peak = -1;
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (int kind = 0; kind < 4; ++kind) {
        std::printf("peak memory, %-15s", shapeName(kind));
        for (std::size_t size : {500'000, 1'000'000, 2'000'000}) {
            std::printf("  %.1f MB: %ld MB", static_cast<double>(size) / 1e6,
                        peakMegabytes(kind, size));
        }
        std::printf("\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
