// The parameter-change queue's cost per block: a block's worth of changes
// pushed and drained in order, and a burst past its capacity that ends in
// the latest-value table.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/core/param_change_queue.h"

namespace velmora {
namespace {

void push_and_drain(benchmark::State& state, std::size_t capacity) {
    ParamChangeQueue queue(capacity, 64);
    const auto changes = static_cast<int>(state.range(0));
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < changes; ++i) queue.push(static_cast<std::uint32_t>(i % 32), i);
        queue.drain([&](const ParamChange& change) { sum += change.value; });
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * changes);
}

void BM_ParamChangesInOrder(benchmark::State& state) { push_and_drain(state, ParamChangeQueue::kDefaultCapacity); }
BENCHMARK(BM_ParamChangesInOrder)->Arg(16)->Arg(256);

// Four times the capacity: most changes land in the latest-value table.
void BM_ParamChangesPastCapacity(benchmark::State& state) { push_and_drain(state, 1024); }
BENCHMARK(BM_ParamChangesPastCapacity)->Arg(4096);

}  // namespace
}  // namespace velmora
