#pragma once
// One render pass over a job, block by block: the preparation of the tracks,
// then per block every track through the same track pipeline as live
// playback (track_pipeline.h), the tracks in parallel on the shared thread
// pool, then the sidechain, the mixdown in track order and the master
// compressor, so the result is the same whatever the number of threads.
// Blocks are rendered in chunks of many (RenderChunk), in two steps: the
// tracks, then the mix. Where a finished block goes is the caller's business
// (render_stream.h).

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
#include "app/mix/track_pipeline.h"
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
};

// A run of consecutive blocks of the range, rendered together: each track
// renders all of them in one task, so that a task holds enough work to
// outweigh handing it to a thread.
struct RenderChunk {
    std::uint64_t first = 0;   // frames into the range
    std::uint64_t frames = 0;  // all its blocks together
    std::vector<BlockContext> blocks;
    std::vector<std::vector<RenderedBlock>> tracks;  // per track, per block
    std::vector<std::vector<TrackSignal>> signals;   // per block, per track
    std::vector<std::vector<float>> mixes;           // per block, after the master bus
};

// The working state of one pass; it borrows the job, the engine handles and
// the cache for as long as it lives.
//
// Tracks depend on one another only in the sidechain stage, which runs block
// by block on a chunk's finished blocks; the blocks are then mixed down in
// parallel, and the master bus takes the mixes one by one. The tracks' step
// touches only the tracks, the mix's step only the route and master
// envelopes: one chunk can be mixed while the next one's tracks render.
struct OfflineRender {
    const RenderJob& job;
    std::vector<TrackRuntime>& runtimes;
    Locked<AudioCache>& cache;
    RenderRange range;
    std::vector<OfflineTrack> tracks;  // per job track
    // The tracks of a chunk run in parallel, unless two of them play the
    // same sampler (then they run block by block in track order, since they
    // share its voices).
    bool tracks_in_parallel = true;
    std::vector<float> route_envelopes;
    float master_envelope = 1.0f;
};

// Resets the sampler's voices, computes the range, loads and restores the
// plug-ins, silences and pre-rolls them, and gathers each track's clips.
OfflineRender prepare_offline_render(const RenderJob& job, std::vector<TrackRuntime>& runtimes,
                                     Locked<AudioCache>& cache);

// How many frames a chunk holds at most, and how many samples its tracks
// keep together (their outputs, and the outputs of plug-in instruments kept
// apart for the sidechain): 8 MB, so the chunks a render holds at once stay
// within a few tens of MB however many tracks a project has. A chunk holds
// as many whole blocks as fit, at least one. With a single thread nothing is
// handed on, and smaller chunks stay in the processor's cache.
inline constexpr std::size_t kFramesPerChunk = 16384;
inline constexpr std::size_t kFramesPerChunkOnOneThread = 4096;
inline constexpr std::size_t kSamplesPerChunk = std::size_t{1} << 21;

// The frames of every chunk of the job but the last, for the threads the
// calling thread may use; the chunks never change the rendered samples.
std::uint64_t chunk_frames_of(const RenderJob& job);

// Lays out in `chunk` the blocks of the chunk that starts `frames_done`
// frames into the range (a multiple of chunk_frames_of) and gives every
// track room for them; the room stays for later chunks. Reads nothing a
// track's rendering changes, so it may run while tracks render other chunks.
void lay_out_chunk(OfflineRender& render, RenderChunk& chunk, std::uint64_t frames_done);

// The tracks of a chunk render in runs that may run in parallel: one run per
// track, or a single run of every track block by block when two tracks share
// a sampler's voices.
std::size_t track_runs(const OfflineRender& render);

// The first step of a laid-out chunk: renders the blocks of one run. Each
// run takes this step for the chunks in the order of the range; two runs may
// be at different chunks.
void render_chunk_run(OfflineRender& render, RenderChunk& chunk, std::size_t run);

// Whether the calling thread may hand work to other threads of the pool.
bool render_has_helper_threads();

// The second step of a chunk whose tracks are rendered: the sidechain stage,
// the mixdown of each block and the master bus, leaving the finished blocks
// in `chunk.mixes`. Chunks take this step in the order of the range.
void mix_chunk(OfflineRender& render, RenderChunk& chunk);

// The clip as the render plays it: in Release tail mode it ends where its
// source runs out instead of repeating it; none when nothing of it sounds.
std::optional<ScheduledAudioClip> render_clip_extent(const ScheduledAudioClip& clip, const DecodedAudio& audio,
                                                     RenderTailMode tail_mode, float sample_rate);

}  // namespace velmora
