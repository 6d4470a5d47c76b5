#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace tolva {

// Runs `work(i)` for every i below `count` at once: each i from 1 on a thread of its own, 0 on
// the calling thread, and returns when all are done. A run for which no thread can be started
// runs on the calling thread instead.
template <typename Work>
void runInParallel(std::size_t count, const Work& work) {
    if (count == 0) return;
    std::vector<std::jthread> workers;
    workers.reserve(count - 1);
    for (std::size_t i = 1; i < count; ++i) {
        try {
            workers.emplace_back([&work, i] { work(i); });
        } catch (const std::system_error&) {
            work(i);
        }
    }
    work(0);
}

}  // namespace tolva
