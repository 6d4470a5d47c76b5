// Remote image loading against a server on this machine: the 24 images of one page load
// concurrently, and a stop request ends a load in progress at once.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stop_token>
#include <thread>

#include "Shared/ImageFetchPolicy.hpp"
#include "Shared/ImageLoader.hpp"
#include "tests/Shared/LoopbackHTTPServer.hpp"

namespace tolva {

struct ImageLoaderTestHook {
    static ImageMap load(const std::vector<std::string>& sources, const ImageFetchPolicy& policy,
                         std::stop_token stop = {}) {
        return ImageLoader::load(sources, "/nonexistent", std::move(stop), policy);
    }
};

}  // namespace tolva

namespace {

using namespace std::chrono_literals;
using tolva::ImageFetchPolicy;
using tolva::ImageLoaderTestHook;
using tolva::testing::LoopbackHTTPServer;

const std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16);

// 24 images, each answered after `delay`, reached through a name pinned to 127.0.0.1.
struct Page {
    explicit Page(std::chrono::milliseconds delay) : server(routes(delay)) {
        policy.resolve = {"pics.example:" + server.portText() + ":127.0.0.1"};
        policy.loopbackHosts = {"pics.example"};
        for (int i = 0; i < 24; ++i)
            sources.push_back("http://pics.example:" + server.portText() + "/" + std::to_string(i) +
                              ".png");
    }

    static std::map<std::string, LoopbackHTTPServer::Response> routes(
        std::chrono::milliseconds delay) {
        std::map<std::string, LoopbackHTTPServer::Response> r;
        for (int i = 0; i < 24; ++i) {
            LoopbackHTTPServer::Response response;
            response.body = png;
            response.delay = delay;
            r["/" + std::to_string(i) + ".png"] = response;
        }
        return r;
    }

    LoopbackHTTPServer server;
    ImageFetchPolicy policy;
    std::vector<std::string> sources;
};

// Sequential loads would take 24 x 200 ms = 4.8 s.
void BM_TwentyFourImagesDelayed200ms(benchmark::State& state) {
    Page page(200ms);
    std::size_t loaded = 0;
    for (auto _ : state) loaded = ImageLoaderTestHook::load(page.sources, page.policy).size();
    state.counters["images"] = double(loaded);
}
BENCHMARK(BM_TwentyFourImagesDelayed200ms)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The time from the stop request to the return of the load, while 24 answers are outstanding.
void BM_StopDuringLoad(benchmark::State& state) {
    Page page(10'000ms);
    for (auto _ : state) {
        std::stop_source stop;
        std::chrono::steady_clock::time_point requested;
        std::thread loader(
            [&] { ImageLoaderTestHook::load(page.sources, page.policy, stop.get_token()); });
        std::this_thread::sleep_for(50ms);
        requested = std::chrono::steady_clock::now();
        stop.request_stop();
        loader.join();
        const auto took = std::chrono::steady_clock::now() - requested;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
}
BENCHMARK(BM_StopDuringLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// One inline image written in every order of eight combining marks: 40,320 canonically
// equivalent spellings, one source, each spelling embedded. Grows linearly with the spellings.
void BM_ManySpellingsOfOneSource(benchmark::State& state) {
    const std::vector<std::string> marks = {"\xCC\x81", "\xCC\xA3", "\xCD\x85", "\xCC\x9B",
                                            "\xCC\xB8", "\xD6\xB0", "\xD6\xB1", "\xD6\xB2"};
    std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<std::string> sources;
    do {
        std::string source = "data:image/x";
        for (std::size_t i : order) source += marks[i];
        sources.push_back(source + ";base64,Qk0eAAAA");
    } while (std::next_permutation(order.begin(), order.end()));
    std::size_t embedded = 0;
    for (auto _ : state) embedded = tolva::ImageLoader::load(sources, "/nonexistent").size();
    state.counters["embedded"] = double(embedded);
}
BENCHMARK(BM_ManySpellingsOfOneSource)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
