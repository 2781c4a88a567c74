/*
 * Prepares a job's tracks for rendering and then renders them in chunks of several blocks. For
 * each chunk the caller lays out the blocks, renders every run and mixes the chunk down. Tracks
 * can run on different threads because each writes to its own held blocks; tracks that share a
 * sampler go through one serial run instead. Plug-ins, sampler voices and envelopes carry their
 * state from block to block, so a track's blocks, and the mixdown of successive chunks, must
 * follow timeline order.
 */
#include "app/render/offline_render.h"

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "app/mix/clip_playback.h"
#include "app/core/count_math.h"
#include "app/mix/master_bus.h"
#include "app/mix/parallel_tasks.h"
#include "app/mix/track_pipeline.h"
#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace {

constexpr std::size_t kPrerollBlocks = 2;

// The position is capped before the cast because a larger unsigned value would turn negative as a
// signed one. A tempo below 1 BPM is raised to 1.
BlockTransport render_transport(const RenderJob& job, std::uint64_t position) {
    return {static_cast<double>(job.sample_rate), static_cast<double>(at_least(job.tempo_bpm, 1.0f)),
            static_cast<std::int64_t>(std::min<std::uint64_t>(position, std::numeric_limits<std::int64_t>::max())),
            true};
}

// Gives one list per job track, empty where nothing plays, so that it can be indexed like the
// tracks. Clips with a track index out of range, no path, no decoded audio or no playable extent
// are left out. The item keeps a handle to the audio along with the shortened clip.
std::vector<std::vector<ClipRenderItem>> gather_track_clips(const RenderJob& job) {
    std::vector<std::vector<ClipRenderItem>> clips(job.tracks.size());
    const float rate = static_cast<float>(job.sample_rate);
    for (const ScheduledAudioClip& clip : job.audio_clips) {
        if (clip.track_index >= job.tracks.size() || !clip.path) continue;
        const auto found = job.audio_data.find(*clip.path);
        if (found == job.audio_data.end() || !found->second) continue;
        if (auto played = render_clip_extent(clip, *found->second, job.tail_mode, rate)) {
            clips[clip.track_index].push_back(ClipRenderItem{std::move(*played), found->second});
        }
    }
    return clips;
}

// The engine state of the built-in sampler a job track plays, if any.
TrackEngineState* sampler_of(const RenderTrack& track, std::size_t position, std::vector<TrackRuntime>& runtimes) {
    // Null means the track has no sampler to play, either because its instrument is another one or
    // because its runtime index is out of range. Tracks that resolve to the same runtime get the
    // same pointer, which is how sharing is detected later.
    if (!track.instrument_path || *track.instrument_path != kQuillSynthPath) return nullptr;
    const std::size_t index = render_runtime_index(track, position);
    return index < runtimes.size() ? runtimes[index].state.get() : nullptr;
}

// What a render's block has of the block values: no live parts; a start
// mid-song in Release mode releases the plug-in instruments' held keys first.
BlockContext offline_block(const OfflineRender& render, std::uint64_t start, std::size_t frames, bool first) {
    const RenderJob& job = render.job;
    BlockContext block = block_at(start, frames, kRenderChannels, static_cast<float>(job.sample_rate),
                                  render.range.samples_per_beat);
    block.transport = render_transport(job, start);
    block.release_held_keys = first && job.tail_mode == RenderTailMode::Release && render.range.start_sample > 0;
    block.effects_hear_events = true;
    block.song_playing = true;
    return block;
}

// A failed insert means that an earlier track already uses this sampler. Tracks without one are
// skipped, otherwise two null pointers would look like a shared sampler.
bool shares_a_sampler(const std::vector<OfflineTrack>& tracks) {
    std::set<const TrackEngineState*> samplers;
    for (const OfflineTrack& track : tracks) {
        if (track.sampler && !samplers.insert(track.sampler).second) return true;
    }
    return false;
}

// Each track works in its own memory; it shares only its sampler's voices.
void render_job_track(OfflineRender& render, std::size_t position, const BlockContext& block) {
    OfflineTrack& track = render.tracks[position];
    const RenderTrack& job_track = track.prepared.track;
    // Cleared before the early return, so a silent track does not keep the count of an earlier
    // block and appear to have instrument output.
    track.instrument_active = 0;
    // A track that is not audible plays nothing, and its instrument output
    // is none for the sidechain detector.
    if (!job_track.audible) {
        silence_track_output(track.output, block.len);
        return;
    }
    TrackBlockInput input;
    input.state = track.sampler;
    input.instrument = plugin_ref(track.prepared.instrument);
    input.effects = track.effects;
    input.notes = &track.notes;
    input.lanes = job_track.automation_lanes;
    input.bypass = &track.effect_bypass;
    input.sampler = track.sampler != nullptr;
    input.sampler_sounds = &track.sampler_sounds;
    input.clips = track.clips;
    input.level = job_track.level;
    TrackBlockOutput output{&track.output, track.instrument_samples, track.instrument_channels,
                            track.instrument_active};
    render_track_block(block, input, output, track.scratch);
}

}  // namespace

std::optional<ScheduledAudioClip> render_clip_extent(const ScheduledAudioClip& clip, const DecodedAudio& audio,
                                                     RenderTailMode tail_mode, float sample_rate) {
    // Samples are interleaved, so 96000 samples in 2 channels are 48000 frames. A channel count of
    // 0 is treated as 1 to avoid dividing by zero.
    const std::uint64_t source_frames = audio.samples.size() / std::max<std::size_t>(audio.channels, 1);
    if (source_frames == 0) return std::nullopt;
    if (tail_mode == RenderTailMode::Wrap) return clip;

    // The clip ends at the first frame whose position, as clip playback
    // computes it, reads past the source.
    const ClipReadRate rate = clip_read_rate(clip, audio, sample_rate);
    const double ratio = rate.rate_ratio;
    const double time_factor = rate.time_factor;
    // Written as a negation so that a NaN ratio also takes this way out and never reaches the
    // division below.
    if (!(ratio > 0.0)) return clip;  // every frame reads the source's first frame
    const double n = static_cast<double>(source_frames);
    // Asks the playback position function itself, so the cut agrees with playback to the frame,
    // rounding included. The sum saturates because a wrapped one would look like a position near
    // the start of the source.
    const auto past_source = [&](std::uint64_t t) {
        return clip_source_position(add_saturating(t, clip.offset_samples), rate) >= n;
    };
    // Solves the position formula for the clip frame that reaches the source's end. With 48000
    // source frames, a time factor of 1, a ratio of 2 and an offset of 1000, this is 48000 / 2 -
    // 1000 = 23000. The result may be off by rounding, so the loops below move the end back or
    // forward until it is the first frame past the source.
    const double estimate = std::ceil(n * time_factor / ratio - static_cast<double>(clip.offset_samples));
    // Limits the estimate before converting it: a negative or NaN value becomes 0, and one at or
    // beyond the clip's length becomes that length, so the cast stays in range.
    std::uint64_t end = !(estimate > 0.0) ? 0
                        : estimate >= static_cast<double>(clip.length_samples)
                            ? clip.length_samples
                            : static_cast<std::uint64_t>(estimate);
    while (end > 0 && past_source(end - 1)) --end;
    while (end < clip.length_samples && !past_source(end)) ++end;
    // The offset already lies past the source, so the clip has nothing to play.
    if (end == 0) return std::nullopt;
    ScheduledAudioClip played = clip;
    played.length_samples = end;
    return played;
}

// The order matters: plug-ins are created and given their saved state before the panic and the
// preroll, so that both act on the restored plug-ins. The preroll output is not part of the
// render, and the transport stays at the range's start for both steps.
OfflineRender prepare_offline_render(const RenderJob& job, std::vector<TrackRuntime>& runtimes,
                                     Locked<AudioCache>& cache) {
    reset_sampler_voices_for_render(job, runtimes);
    OfflineRender render{job, runtimes, cache, render_range(job), {}, true, {}, 1.0f};
    std::vector<PreparedTrack> prepared = instantiate_render_plugins(job, kRenderChannels);
    for (PreparedTrack& track : prepared) restore_render_plugins(track);
    const BlockTransport transport = render_transport(job, render.range.start_sample);
    send_render_panic(prepared, kRenderChannels, job.block_frames, transport);
    preroll_plugins(prepared, kRenderChannels, job.block_frames, kPrerollBlocks, transport);
    std::vector<std::vector<ClipRenderItem>> clips = gather_track_clips(job);

    render.tracks.resize(job.tracks.size());
    for (std::size_t i = 0; i < job.tracks.size(); ++i) {
        OfflineTrack& track = render.tracks[i];
        // Moved in first, because the effect references, bypass flags, sampler and notes below are
        // all taken from the prepared track in its final place.
        track.prepared = std::move(prepared[i]);
        for (const std::unique_ptr<PluginInstance>& effect : track.prepared.effects) {
            track.effects.push_back(plugin_ref(effect));
        }
        track.effect_bypass = effect_bypass_flags(track.prepared.track.effects);
        track.sampler = sampler_of(track.prepared.track, i, runtimes);
        if (track.sampler) track.sampler_sounds = resolve_sampler_sounds(*track.sampler, cache);
        track.clips = std::move(clips[i]);
        track.notes = NoteList(track.prepared.track.notes);
        // Only a plug-in instrument's output is kept apart (for a sidechain
        // that listens to it); room for every block of a chunk would
        // otherwise be zeroed for every track.
        if (track.prepared.instrument) {
            track.instrument_samples.assign(std::max<std::size_t>(job.block_frames, 1) * kMaxInstrumentChannels, 0.0f);
        }
    }
    // Decided once for the whole render, after all samplers are known. It sets both how many runs
    // a chunk has and how a run walks through the blocks.
    render.tracks_in_parallel = !shares_a_sampler(render.tracks);
    // One envelope per sidechain route, kept across chunks so that ducking continues smoothly over
    // their borders.
    render.route_envelopes.assign(job.routes.size(), 1.0f);
    return render;
}

namespace {

// A block size of 0 counts as 1; otherwise the loops that advance by it would never end and the
// chunk size would divide by zero.
std::size_t block_frames_of(const RenderJob& job) { return std::max<std::size_t>(job.block_frames, 1); }

// The block that starts `frames_done` frames into the range.
BlockContext range_block(const OfflineRender& render, std::uint64_t frames_done) {
    // Past the end of the range this gives 0 rather than wrapping around. A range of 1000 frames
    // with blocks of 512 gives blocks of 512 and 488 frames.
    const std::uint64_t left = render.range.total_frames > frames_done ? render.range.total_frames - frames_done : 0;
    const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_frames_of(render.job)));
    return offline_block(render, render.range.start_sample + frames_done, frames, frames_done == 0);
}

// Renders the track's block into its held block `held`; the track's own
// buffers trade places with the held block's, so nothing is copied.
void render_held(OfflineRender& render, std::size_t position, RenderedBlock& held, const BlockContext& block) {
    // The first two swaps lend the held buffers to the track, which renders into them; the last
    // two hand them back filled and return the track's own. The held instrument buffer must
    // already have its full size, which lay_out_chunk sees to. The channel and active counts are
    // plain numbers and are simply copied afterwards.
    OfflineTrack& track = render.tracks[position];
    track.output.swap(held.output);
    track.instrument_samples.swap(held.instrument_samples);
    render_job_track(render, position, block);
    track.output.swap(held.output);
    track.instrument_samples.swap(held.instrument_samples);
    held.instrument_channels = track.instrument_channels;
    held.instrument_active = track.instrument_active;
}

// Block `index` of every track as the sidechain and the mixdown see it.
void gather_signals(RenderChunk& chunk, std::size_t index) {
    std::vector<TrackSignal>& signals = chunk.signals[index];
    signals.resize(chunk.tracks.size());
    for (std::size_t i = 0; i < chunk.tracks.size(); ++i) {
        RenderedBlock& track = chunk.tracks[i][index];
        signals[i] = TrackSignal{track.output, {}, 0};
        // Without active output the instrument part stays empty. The held buffer is reused from
        // chunk to chunk and may still contain old samples, which would otherwise reach the
        // sidechain detector.
        if (track.instrument_active != 0) {
            signals[i].instrument = track.instrument_samples;
            signals[i].instrument_channels = track.instrument_channels;
        }
    }
}

}  // namespace

// Sets up the timing and the memory before any track renders. With 10000 frames in total, chunks
// of 4096 and blocks of 512, the chunk at 8192 holds 1808 frames, split into 512, 512, 512 and
// 272.
void lay_out_chunk(OfflineRender& render, RenderChunk& chunk, std::uint64_t frames_done) {
    const std::size_t block_frames = block_frames_of(render.job);
    const std::uint64_t total = render.range.total_frames;
    const std::uint64_t left = total > frames_done ? total - frames_done : 0;
    chunk.first = frames_done;
    chunk.frames = std::min(left, chunk_frames_of(render.job));
    chunk.blocks.clear();
    for (std::uint64_t start = frames_done; start < frames_done + chunk.frames; start += block_frames) {
        chunk.blocks.push_back(range_block(render, start));
    }
    const std::size_t count = chunk.blocks.size();
    chunk.tracks.resize(render.tracks.size());
    for (std::size_t i = 0; i < render.tracks.size(); ++i) {
        std::vector<RenderedBlock>& held = chunk.tracks[i];
        // Held blocks are kept between chunks and only ever grow in number, so a shorter last
        // chunk leaves spare ones behind. Loops over a chunk therefore go by the number of block
        // contexts, not by the size of these lists.
        if (held.size() >= count) continue;
        held.resize(count);
        // Read from what never changes: the track itself may be rendering an
        // earlier chunk meanwhile.
        const std::size_t instrument_room =
            render.tracks[i].prepared.instrument ? block_frames * kMaxInstrumentChannels : 0;
        for (RenderedBlock& block : held) block.instrument_samples.resize(instrument_room, 0.0f);
    }
    if (chunk.signals.size() < count) chunk.signals.resize(count);
    if (chunk.mixes.size() < count) chunk.mixes.resize(count);
}

// Picks the chunk length from two limits, a number of frames and a number of held samples over all
// tracks, so that projects with many tracks get shorter chunks. Plug-in instruments count extra
// because their output is held separately.
std::uint64_t chunk_frames_of(const RenderJob& job) {
    const std::size_t block_frames = block_frames_of(job);
    std::size_t samples_per_frame = 0;
    for (const RenderTrack& track : job.tracks) {
        const bool plugin_instrument = track.instrument_path && *track.instrument_path != kQuillSynthPath;
        samples_per_frame += kRenderChannels + (plugin_instrument ? kMaxInstrumentChannels : 0);
    }
    const std::size_t most = render_has_helper_threads() ? kFramesPerChunk : kFramesPerChunkOnOneThread;
    const std::size_t frames = std::min(most, kSamplesPerChunk / std::max<std::size_t>(samples_per_frame, 1));
    // Rounded down to whole blocks, but never below one: room for 10000 frames with blocks of 4096
    // gives 8192, and room for 3000 still gives 4096. Chunks other than the last therefore end on
    // a block border.
    return std::uint64_t{std::max<std::size_t>(frames / block_frames, 1)} * block_frames;
}

// The number of run indices to pass to render_chunk_run for each chunk, each of them once.
std::size_t track_runs(const OfflineRender& render) {
    return render.tracks_in_parallel ? render.tracks.size() : 1;
}

void render_chunk_run(OfflineRender& render, RenderChunk& chunk, std::size_t run) {
    const std::vector<BlockContext>& blocks = chunk.blocks;
    // Here the run is a track's position. Its blocks are rendered in order because the instrument,
    // effects and voices continue from one block to the next.
    if (render.tracks_in_parallel) {
        for (std::size_t b = 0; b < blocks.size(); ++b) render_held(render, run, chunk.tracks[run][b], blocks[b]);
        return;
    }
    // The single serial run takes all tracks through a block before starting the next. Tracks that
    // share a sampler then advance its voices together; going track by track would play the first
    // one's whole chunk before the second one's first block.
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (std::size_t i = 0; i < render.tracks.size(); ++i) render_held(render, i, chunk.tracks[i][b], blocks[b]);
    }
}

bool render_has_helper_threads() {
    // The global limit and the current arena's limit both apply, so the smaller one decides
    // whether work can really be spread over threads.
    return std::min<std::size_t>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
                                 static_cast<std::size_t>(tbb::this_task_arena::max_concurrency())) > 1;
}

// Works in three passes over the chunk. Ducking and compression carry envelopes from block to
// block and stay sequential, while the sums in between depend on nothing but their own block.
void mix_chunk(OfflineRender& render, RenderChunk& chunk) {
    const RenderJob& job = render.job;
    const auto rate = static_cast<float>(job.sample_rate);
    const std::vector<BlockContext>& blocks = chunk.blocks;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        gather_signals(chunk, b);
        // Comes before the sum, so that the mixdown takes the tracks at their ducked level.
        duck_sidechain_routes(chunk.signals[b], job.routes, blocks[b].frames, kRenderChannels, rate,
                              render.route_envelopes);
    }
    // Each block is summed in track order, whichever thread sums it.
    for_each_in_parallel(blocks.size(), [&](std::size_t b) {
        std::vector<float>& mix = chunk.mixes[b];
        mix.resize(blocks[b].len);
        mix_tracks_down(chunk.signals[b], mix);
    });
    // Has to wait for the sums, and runs in timeline order because the master envelope left by one
    // block, or by the previous chunk, is where the next one starts.
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        apply_master_compressor(chunk.mixes[b], kRenderChannels, rate, job.master, render.master_envelope);
    }
}

}  // namespace velmora
