#pragma once
// Where a render's finished blocks go. Each export format is one sink: it
// opens its output when made, takes the blocks in the order of the range
// and completes the output in `finish`. A sink dropped before `finish`
// succeeds leaves nothing behind.

#include <span>

#include "app/core/result.h"

namespace velmora {

class RenderSink {
public:
    virtual ~RenderSink() = default;

    // One block as the master bus left it: interleaved samples of the sink's
    // channels (stereo for a render), whole frames, not limited to -1..1.
    // An error stops the render.
    virtual Result<void> write(std::span<const float> block) = 0;

    // Called once after the last block (also when there was none).
    virtual Result<void> finish() = 0;

protected:
    RenderSink() = default;
    RenderSink(const RenderSink&) = default;
    RenderSink& operator=(const RenderSink&) = default;
};

}  // namespace velmora
