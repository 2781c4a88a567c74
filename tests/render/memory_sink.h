#pragma once
// A render sink for tests: keeps every block it accepts, and lets a test
// look at (or refuse) each block as it arrives.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "app/render/render_sink.h"

namespace velmora::testing {

class MemorySink final : public RenderSink {
public:
    MemorySink() = default;
    explicit MemorySink(std::function<Result<void>(std::span<const float>)> on_block)
        : on_block_(std::move(on_block)) {}

    Result<void> write(std::span<const float> block) override {
        if (on_block_) {
            if (auto accepted = on_block_(block); !accepted) return accepted;
        }
        block_sizes.push_back(block.size());
        samples.insert(samples.end(), block.begin(), block.end());
        return {};
    }

    Result<void> finish() override {
        finished = true;
        return {};
    }

    std::vector<float> samples;            // every accepted block, in order
    std::vector<std::size_t> block_sizes;  // samples per accepted block
    bool finished = false;

private:
    std::function<Result<void>(std::span<const float>)> on_block_;
};

}  // namespace velmora::testing
