#pragma once
// Runs one task per track on the shared oneTBB pool (the one live playback
// and renders both use), one track per task, and returns when all are done.

#include <tbb/parallel_for.h>

#include <cstddef>

namespace velmora {

template <class Task>
void for_each_track_in_parallel(std::size_t count, Task&& task) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t t = range.begin(); t != range.end(); ++t) task(t);
                      },
                      tbb::simple_partitioner());
}

}  // namespace velmora
