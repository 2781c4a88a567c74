#pragma once
// What one output stream's callback owns: the handles it shares with the UI
// thread, the track list it plays (with the mix's working memory), the
// settings it was started with and its other working memory. Built on the
// UI thread before the stream starts, then handed to the device layer, which
// passes it to every callback of the stream; it is released with the
// stream, on the UI thread.

#include <cstddef>
#include <memory>
#include <vector>

#include "app/core/result.h"
#include "app/live/output_samples.h"
#include "app/mix/engine_handles.h"
#include "app/mix/live_track_list.h"
#include "app/mix/master_bus.h"
#include "app/mix/track_runtime.h"

namespace velmora {

struct OutputCallbackEnv {
    // Flags, playhead, tempo, meters and the locked lists shared with the UI.
    std::shared_ptr<EngineHandles> engine;
    // This stream's own handles to what a later start replaces in the engine.
    std::shared_ptr<AudioLoadStats> load_stats;
    PerformanceSlots performance_slots;
    // The track list the last block played: the engine's published one,
    // which each block moves on to when it changed (live_track_exchange.h).
    LiveTrackListHandle tracks;
    // The device's channel count as reported (a start refuses 0).
    std::size_t channels = 0;
    float sample_rate = 48000.0f;
    bool safe_underruns = false;
    bool smart_disable_plugins = false;
    bool smart_suspend_tracks = false;
    bool adaptive_buffer = false;
    // The longest block the working memory was made for; a longer device
    // block is mixed in pieces of this length.
    std::size_t block_frames = 0;
    // The float block of 16-bit devices, converted into the device buffer.
    std::vector<float> scratch;
    // The master compressor's settings and envelope as the last block used them.
    MasterStage master;
};

// A device configuration without channels cannot be played: every block's
// frame count divides by the channel count.
Result<void> check_output_channels(std::size_t channels);

// The env for a stream: new handles to the engine's shared values and the
// track list the engine published (an empty one is published when there is
// none). The working memory is made by prepare_output_env.
OutputCallbackEnv new_output_callback_env(std::shared_ptr<EngineHandles> engine, std::size_t channels,
                                          float sample_rate);

// Makes the callback's working memory for device blocks of `frames` frames
// before the stream starts, so no block has to grow it: the track list's
// mix memory and, for 16-bit devices, the float block. Lists published
// later are made for such blocks by their publisher.
void prepare_output_env(OutputCallbackEnv& env, std::size_t frames, DeviceSampleFormat format);

}  // namespace velmora
