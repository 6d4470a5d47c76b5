// Page render of a generated mixed document (1 MB and 10 MB, no images) beside cmark-gfm's
// own parse and HTML render of the same text with the same parser configuration. Prints the
// ratio of the two for each size, and the peak memory of rendering the 10 MB page.
#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Shared/HTMLPage.hpp"
#include "bench/MixedCorpus.hpp"

namespace {

using tolva::bench::corpus;

const std::string& corpusOf(std::size_t megabytes) {
    static std::map<std::size_t, std::string> cache;
    auto [found, inserted] = cache.try_emplace(megabytes);
    if (inserted) found->second = corpus(megabytes * 1'000'000);
    return found->second;
}

// cmark-gfm configured as the page parser is, rendering with its own HTML renderer.
std::size_t cmarkRender(const std::string& text) {
    cmark_gfm_core_extensions_ensure_registered();
    const int options = CMARK_OPT_SMART | CMARK_OPT_SOURCEPOS | (1 << 20);
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, extension);
        }
    }
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* document = cmark_parser_finish(parser);
    char* html = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
    const std::size_t length = std::strlen(html);
    std::free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return length;
}

void BM_Page(benchmark::State& state) {
    const std::string& text = corpusOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string page = tolva::HTMLPage::render(text, "/nonexistent", "");
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_CmarkGFM(benchmark::State& state) {
    const std::string& text = corpusOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(cmarkRender(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The two sides alternate per size and each is repeated, so that both meet the same state of
// the machine; the ratio is taken of the medians.
BENCHMARK(BM_Page)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_CmarkGFM)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Page)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_CmarkGFM)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// Keeps the median time of each benchmark so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Peak resident memory of rendering the 10 MB page, measured in a child process started before
// any benchmark runs: the peak before rendering (corpus in memory) and after.
struct PeakMemory {
    long beforeKB = 0;
    long afterKB = 0;
    long pageBytes = 0;
};

template <typename Render>
std::optional<PeakMemory> measurePeakMemory(Render render) {
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string text = corpus(10'000'000);
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const std::size_t output = render(text);
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const long sizes[3] = {before.ru_maxrss, after.ru_maxrss, static_cast<long>(output)};
        [[maybe_unused]] const ssize_t written = ::write(channel[1], sizes, sizeof sizes);
        ::_exit(0);
    }
    ::close(channel[1]);
    long sizes[3] = {};
    const bool read = ::read(channel[0], sizes, sizeof sizes) == static_cast<ssize_t>(sizeof sizes);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    if (!read) return std::nullopt;
    return PeakMemory{sizes[0], sizes[1], sizes[2]};
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::optional<PeakMemory> memory = measurePeakMemory([](const std::string& text) {
        return tolva::HTMLPage::render(text, "/nonexistent", "").size();
    });
    const std::optional<PeakMemory> cmarkMemory = measurePeakMemory(cmarkRender);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto timeOf = [&](const std::string& prefix) {
        for (const auto& [name, time] : reporter.times) {
            if (name == prefix || name.starts_with(prefix + "/")) return time;
        }
        return 0.0;
    };
    for (const char* size : {"1", "10"}) {
        const double page = timeOf(std::string("BM_Page/") + size);
        const double cmark = timeOf(std::string("BM_CmarkGFM/") + size);
        if (page <= 0 || cmark <= 0) continue;
        std::printf("%s MB: page render / cmark-gfm parse + HTML = %.2f (goal <= 1.2)\n", size,
                    page / cmark);
    }
    if (memory) {
        std::printf(
            "peak memory, 10 MB page: %.1f MB resident (%.1f MB before rendering; page %.1f MB)\n",
            static_cast<double>(memory->afterKB) / 1024.0,
            static_cast<double>(memory->beforeKB) / 1024.0,
            static_cast<double>(memory->pageBytes) / 1e6);
    }
    if (cmarkMemory) {
        std::printf("peak memory, cmark-gfm parse + HTML of the same text: %.1f MB resident\n",
                    static_cast<double>(cmarkMemory->afterKB) / 1024.0);
    }
    benchmark::Shutdown();
    return 0;
}
