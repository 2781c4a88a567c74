#pragma once
// One render pass over a job, block by block: the preparation of the tracks
// and the per-block steps (instruments, clips, effects, level, sidechain,
// mixdown, master compressor). Where a finished block goes is the caller's
// business (render_stream.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/track_runtime.h"
#include "app/render/offline_sidechain.h"
#include "app/render/render_job.h"
#include "app/render/render_note_index.h"
#include "app/render/render_prep.h"
#include "app/render/render_range.h"

namespace velmora {

// Every render is stereo.
inline constexpr std::size_t kRenderChannels = 2;

// The working state of one pass; it borrows the job, the engine handles and
// the cache for as long as it lives.
struct OfflineRender {
    const RenderJob& job;
    std::vector<TrackRuntime>& runtimes;
    Locked<AudioCache>& cache;
    RenderRange range;
    std::vector<PreparedTrack> tracks;
    std::vector<std::vector<ClipRenderItem>> clips;  // per job track
    std::vector<float> route_envelopes;
    float master_envelope = 1.0f;

    std::vector<float> mix;
    std::vector<float> track_buffer;
    std::vector<float> effect_buffer;
    std::vector<std::vector<float>> track_outputs;
    std::vector<std::optional<InstrumentOutput>> instrument_outputs;
    std::vector<MidiEvent> events;
    std::vector<MidiEvent> sampler_events;
    std::vector<SharedAudio> sampler_audio;
    std::vector<RenderNoteIndex> note_indices;  // per job track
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
