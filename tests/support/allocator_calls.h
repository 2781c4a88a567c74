#pragma once
// The allocator calls made while a piece of code runs, for tests that prove
// a real-time path allocates and frees nothing. It brings the counting
// allocator with it, which replaces the program's allocator: include it from
// one source file of a test binary only.

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include "support/counting_allocator.h"

namespace velmora::testing {

// What the allocator was asked on the counted threads.
struct AllocatorCalls {
    long allocations = 0;
    long releases = 0;

    AllocatorCalls& operator+=(const AllocatorCalls& more) {
        allocations += more.allocations;
        releases += more.releases;
        return *this;
    }
    bool operator==(const AllocatorCalls&) const = default;
};

inline void PrintTo(const AllocatorCalls& calls, std::ostream* out) {
    *out << calls.allocations << " allocations, " << calls.releases << " releases";
}

// Whose calls count: every thread's, or the audio side's alone (the threads
// marked on_audio_side).
enum class Counted { EveryThread, AudioSide };

// The allocator calls made while `run` runs.
template <class Run>
AllocatorCalls allocator_calls_during(Run&& run, Counted counted = Counted::EveryThread) {
    std::atomic<bool>& counting_now = counted == Counted::EveryThread ? counting : counting_audio_side;
    allocations = 0;
    releases = 0;
    counting_now = true;
    run();
    counting_now = false;
    return {allocations.load(), releases.load()};
}

// The thread pool starts its workers lazily and each one allocates as it
// starts, on its own thread and outside any block's work. Start them all
// first, so a worker that happens to start late is not counted against a block.
// With `audio_side`, each of them is marked as the audio side too.
inline void start_every_worker(bool audio_side = false) {
    const int workers = tbb::this_task_arena::max_concurrency();
    std::atomic<int> arrived{0};
    tbb::parallel_for(
        0, workers,
        [&](int) {
            if (audio_side) on_audio_side = true;
            arrived.fetch_add(1);
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (arrived.load() < workers && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        },
        tbb::simple_partitioner());
}

}  // namespace velmora::testing
