#pragma once
// An effect that passes its input through and runs a test's hook inside each
// block: to spin past the block's time budget, or to look at shared state
// while a block is in progress.

#include <algorithm>
#include <chrono>
#include <functional>

#include "support/null_plugin.h"

namespace velmora::testing {

class HookedEffect final : public NullPlugin {
public:
    std::function<void()> during;

    ProcessStatus process_effect(std::span<const float> input, std::span<float> output, std::size_t,
                                 std::span<const MidiEvent>, const BlockTransport&) override {
        std::copy_n(input.begin(), std::min(input.size(), output.size()), output.begin());
        if (during) during();
        return ProcessStatus::Ok;
    }
    std::pair<std::size_t, std::size_t> channel_counts() const override { return {2, 2}; }
};

// Busy for at least `time` on this thread (a sleep would do too, but a
// spinning plug-in is what overruns a block in real life).
inline void spin_for(std::chrono::steady_clock::duration time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
    }
}

}  // namespace velmora::testing
