#pragma once
// One track's work in one block: whether it plays, its MIDI, its instrument
// (the built-in sampler and/or a plug-in), its clips, its effect chain, its
// meters, and its post-fader block in the track's output buffer.

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/mix/track_runtime.h"

namespace velmora {

// The values of one block, the same for every track.
struct BlockContext {
    std::uint64_t block_start = 0;
    std::uint64_t block_end = 0;
    std::size_t frames = 0;
    std::size_t channels = 2;
    std::size_t len = 0;  // frames x channels
    float sample_rate = 48000.0f;
    double samples_per_beat = 24000.0;
    float block_beat = 0.0f;
    bool restart = false;
    bool looped = false;
    bool any_solo = false;
    bool song_playing = false;
    bool smart_suspend_tracks = false;
    Locked<AudioCache>* cache = nullptr;
    std::atomic<bool>* rendered = nullptr;  // set by a track that made sound
};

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

void render_track_task(const BlockContext& block, TrackBlockSlice& slice, TrackScratch& scratch);

}  // namespace velmora
