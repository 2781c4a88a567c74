#pragma once
// Runs task(i) for every i below `count` on the shared oneTBB pool (the one
// live playback and renders both use), one index per task, and returns when
// all are done. An index is a track of a block, or a block of a render.

#include <tbb/parallel_for.h>

#include <cstddef>

namespace velmora {

template <class Task>
void for_each_in_parallel(std::size_t count, Task&& task) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) task(i);
                      },
                      tbb::simple_partitioner());
}

}  // namespace velmora
