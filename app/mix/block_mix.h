#pragma once
// One block of the live output: the playhead and the loop, the copies of what
// the UI edits (taken without ever waiting for a lock), every track rendered
// in parallel, sidechain ducking, the mixdown and the meters.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "app/mix/scheduled_audio_clip.h"
#include "app/core/locked.h"
#include "app/mix/meters.h"
#include "app/mix/track_runtime.h"
#include "app/model/node_route.h"

namespace velmora {

// The handles the output callback captured for the mix.
struct MixInputs {
    std::size_t channels = 2;
    float sample_rate = 48000.0f;
    std::atomic<std::uint32_t>& tempo_bits;  // a 32-bit float's bits
    std::atomic<std::uint64_t>& playhead;
    std::atomic<std::uint64_t>& loop_start;
    std::atomic<std::uint64_t>& loop_end;
    std::atomic<bool>& restart;
    std::atomic<bool>& song_playing;
    std::vector<TrackRuntime>& tracks;
    Locked<std::vector<TrackMixSettings>>& mix_settings;
    Locked<std::vector<TrackMeterSlot>>& meter_slots;
    Locked<std::vector<NodeRouteLink>>& routes;
    Locked<std::vector<SharedPerformanceSlot>>& performance_slots;
    Locked<std::vector<ScheduledAudioClip>>& clip_schedule;
    Locked<AudioCache>& audio_cache;
    bool smart_disable_plugins = false;
    bool smart_suspend_tracks = false;
    MixState& mix_state;
};

// Renders the block into `output` (interleaved); returns whether any track
// made sound (false: the caller plays the audition tone or silence).
bool mix_output_block(std::span<float> output, MixInputs& inputs);

}  // namespace velmora
