#pragma once
// One render pass over a job, block by block: the preparation of the tracks,
// then per block every track through the same track pipeline as live
// playback (track_pipeline.h), the tracks in parallel on the shared thread
// pool, then the sidechain, the mixdown in track order and the master
// compressor, so the result is the same whatever the number of threads.
// Where a finished block goes is the caller's business (render_stream.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/note_index.h"
#include "app/mix/plugin_ref.h"
#include "app/mix/sampler_stage.h"
#include "app/mix/track_mixdown.h"
#include "app/mix/track_runtime.h"
#include "app/mix/track_scratch.h"
#include "app/render/render_job.h"
#include "app/render/render_prep.h"
#include "app/render/render_range.h"

namespace velmora {

// Every render is stereo.
inline constexpr std::size_t kRenderChannels = 2;

// One block of a track, kept until the mix takes it.
struct RenderedBlock {
    std::vector<float> output;
    std::vector<float> instrument_samples;
    std::size_t instrument_channels = 0;
    std::uint8_t instrument_active = 0;
};

// One job track as the render keeps it from block to block.
struct OfflineTrack {
    PreparedTrack prepared;             // the job track with the render's own instances
    std::vector<PluginRef> effects;     // one per effect slot of `prepared`
    std::vector<bool> effect_bypass;    // one per effect slot of `prepared`
    TrackEngineState* sampler = nullptr;  // the engine state of the built-in sampler it plays
    SamplerSounds sampler_sounds;         // its settings and samples, looked up once for the render
    std::vector<ClipRenderItem> clips;
    NoteList notes;
    TrackScratch scratch;
    std::vector<float> output;  // the post-fader block
    std::vector<float> instrument_samples;  // empty unless a plug-in instrument plays
    std::size_t instrument_channels = 0;
    std::uint8_t instrument_active = 0;
    // Blocks rendered ahead of the mix, in block order (see OfflineRender).
    std::vector<RenderedBlock> ahead;
};

// The working state of one pass; it borrows the job, the engine handles and
// the cache for as long as it lives.
struct OfflineRender {
    const RenderJob& job;
    std::vector<TrackRuntime>& runtimes;
    Locked<AudioCache>& cache;
    RenderRange range;
    std::vector<OfflineTrack> tracks;  // per job track
    // The tracks of a block run in parallel, unless two of them play the
    // same sampler (then they run in order, since they share its voices).
    bool tracks_in_parallel = true;
    std::vector<float> route_envelopes;
    float master_envelope = 1.0f;
    // Parallel tracks render several blocks per task, so that a task holds
    // enough work to outweigh handing it to a thread. Tracks depend on one
    // another only in the sidechain stage, which then runs block by block on
    // the finished blocks; the blocks are mixed down in parallel, and the
    // master bus takes the mixes one by one. The blocks held start
    // `ahead_first` frames into the range.
    std::uint64_t ahead_first = 0;
    std::size_t ahead_count = 0;
    std::vector<std::vector<TrackSignal>> ahead_signals;  // per held block, per track
    std::vector<std::vector<float>> ahead_mixes;          // per held block
};

// Resets the sampler's voices, computes the range, loads and restores the
// plug-ins, silences and pre-rolls them, and gathers each track's clips.
OfflineRender prepare_offline_render(const RenderJob& job, std::vector<TrackRuntime>& runtimes,
                                     Locked<AudioCache>& cache);

// Renders the block that starts `frames_done` frames into the range (at
// most `block_frames` frames) and returns its stereo mix, valid until the
// next call.
std::span<const float> render_offline_block(OfflineRender& render, std::uint64_t frames_done);

// The clip as the render plays it: in Release tail mode it ends where its
// source runs out instead of repeating it; none when nothing of it sounds.
std::optional<ScheduledAudioClip> render_clip_extent(const ScheduledAudioClip& clip, const DecodedAudio& audio,
                                                     RenderTailMode tail_mode, float sample_rate);

}  // namespace velmora
