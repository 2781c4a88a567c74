// The float output callback playing a whole song block by block, as a device
// calls it: 32 tracks for 5 minutes at 120 bpm (support/live_song.h: the
// built-in sampler, audio clips, the test synth as VST3 and as CLAP, the test
// gain effect on every track), 128 frames per block at 48 kHz, from the start
// of playback (its first block resets every voice) to the song's end.
//
// Each iteration plays the song once and times every block. Counters, in
// microseconds per block: "p50_us", "p99_us", "p999_us" and "max_us"; and
// "p99_of_period", the 99th percentile over the block's own duration
// (2.667 ms). "p50_cpu_us" and "p99_cpu_us" are the calling thread's CPU
// time per block: on one core the block's whole work, which other load on
// the machine disturbs less (a block the system sets aside for another
// process counts only its running time). The time reported is the whole
// song's.

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/live/output_callbacks.h"
#include "support/live_song.h"

namespace velmora {
namespace {

double thread_cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

// The value below which `share` of the sorted times lie (nearest rank).
double percentile(const std::vector<double>& sorted, double share) {
    if (sorted.empty()) return 0.0;
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(sorted.size()));
    return sorted[std::min(rank, sorted.size() - 1)];
}

void BM_LiveCallbackSong(benchmark::State& state) {
    // 1: everything on the calling thread, as on a machine with one core;
    // 0: every core the pool may use.
    std::optional<tbb::global_control> one_core;
    if (state.range(0) == 1) one_core.emplace(tbb::global_control::max_allowed_parallelism, 1);
    testing::LiveSong song = testing::make_live_song();
    if (!song.error.empty()) {
        state.SkipWithError(song.error.c_str());
        return;
    }
    const testing::LiveSongShape& shape = song.shape;
    const std::uint64_t blocks = song.length_samples() / shape.frames;
    std::vector<float> device(shape.frames * shape.channels);
    std::vector<double> block_us;
    std::vector<double> block_cpu_us;
    block_us.reserve(blocks);
    block_cpu_us.reserve(blocks);

    for (auto _ : state) {
        state.PauseTiming();
        OutputCallbackEnv env = testing::start_live_song(song);
        block_us.clear();
        block_cpu_us.clear();
        state.ResumeTiming();
        for (std::uint64_t block = 0; block < blocks; ++block) {
            const double cpu_start = thread_cpu_us();
            const auto start = std::chrono::steady_clock::now();
            float_output_callback(env, device);
            const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
            block_cpu_us.push_back(thread_cpu_us() - cpu_start);
            block_us.push_back(took.count());
        }
        benchmark::DoNotOptimize(device.data());
    }

    std::sort(block_us.begin(), block_us.end());
    std::sort(block_cpu_us.begin(), block_cpu_us.end());
    const double period_us = 1e6 * static_cast<double>(shape.frames) / shape.sample_rate;
    state.counters["blocks"] = static_cast<double>(block_us.size());
    state.counters["p50_us"] = percentile(block_us, 0.50);
    state.counters["p99_us"] = percentile(block_us, 0.99);
    state.counters["p999_us"] = percentile(block_us, 0.999);
    state.counters["max_us"] = block_us.empty() ? 0.0 : block_us.back();
    state.counters["p99_of_period"] = percentile(block_us, 0.99) / period_us;
    state.counters["p50_cpu_us"] = percentile(block_cpu_us, 0.50);
    state.counters["p99_cpu_us"] = percentile(block_cpu_us, 0.99);
}

BENCHMARK(BM_LiveCallbackSong)
    ->ArgName("one_core")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace velmora
