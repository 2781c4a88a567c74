#pragma once
// One track's task in one block of live playback: whether it plays (mute,
// solo, smart suspend), the copies of what the UI edits, taken without
// waiting for a lock, and then the track's block (track_pipeline.h), whose
// post-fader result lands in the track's output buffer.

#include <cstdint>
#include <vector>

#include "app/mix/track_pipeline.h"
#include "app/mix/track_runtime.h"

namespace velmora {

// One track's entries of the block's working memory.
struct TrackBlockSlice {
    TrackRuntime& track;
    const TrackMixSettings& mix;
    bool has_clips = false;
    const std::vector<ClipRenderItem>& clip_items;
    const SharedPerformanceSlot& slot;
    std::vector<float>& instrument_scratch;
    std::size_t& instrument_channels;
    std::uint8_t& instrument_active;
};

// Renders with the track's own working lists (TrackEngineState::scratch).
void render_track_task(const BlockContext& block, TrackBlockSlice& slice);

}  // namespace velmora
