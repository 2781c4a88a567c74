#include "app/render/offline_render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "app/mix/automation_eval.h"
#include "app/mix/clip_playback.h"
#include "app/core/count_math.h"
#include "app/mix/master_bus.h"
#include "app/mix/note_events.h"
#include "app/mix/sampler_render.h"
#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace {

constexpr std::size_t kPrerollBlocks = 2;

// The values of one block, the same for every track.
struct RenderBlock {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::size_t frames = 0;
    bool first = false;
    float beat = 0.0f;
    BlockTransport transport;
};

BlockTransport render_transport(const RenderJob& job, std::uint64_t position) {
    return {static_cast<double>(job.sample_rate), static_cast<double>(at_least(job.tempo_bpm, 1.0f)),
            static_cast<std::int64_t>(std::min<std::uint64_t>(position, std::numeric_limits<std::int64_t>::max())),
            true};
}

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

void set_automated_params(PreparedTrack& prepared, float beat) {
    for (const AutomationLane& lane : prepared.track.automation_lanes) {
        const std::optional<float> value = automation_value_at(lane.points, beat);
        if (!value) continue;
        PluginInstance* plugin = nullptr;
        if (lane.target.kind == AutomationTarget::Kind::Instrument) {
            plugin = prepared.instrument.get();
        } else if (lane.target.effect_slot < prepared.effects.size()) {
            plugin = prepared.effects[lane.target.effect_slot].get();
        }
        if (plugin) plugin->set_param(lane.param_id, static_cast<double>(*value));
    }
}

// In Release tail mode the render starts mid-song with every key released,
// so a note held across the range start does not hang.
void gather_track_events(OfflineRender& render, const std::vector<PianoRollNote>& notes, const RenderBlock& block) {
    render.events.clear();
    if (block.first && render.job.tail_mode == RenderTailMode::Release && render.range.start_sample > 0) {
        append_note_offs_for_every_key(render.events);
    }
    collect_clip_note_events(notes, block.start, block.end, render.range.samples_per_beat, render.events);
    // Plug-ins read their events in time order.
    sort_events_in_time_order(render.events);
}

void render_sampler(OfflineRender& render, std::size_t position, const std::vector<PianoRollNote>& notes,
                    const RenderBlock& block) {
    const RenderTrack& track = render.tracks[position].track;
    const std::size_t index = render_runtime_index(track, position);
    if (index >= render.runtimes.size()) return;
    (void)render_instrument_block(render.track_buffer, kRenderChannels, static_cast<float>(render.job.sample_rate),
                                  block.start, block.end, render.range.samples_per_beat, false, false, notes,
                                  {}, *render.runtimes[index].state, render.cache, render.sampler_events,
                                  render.sampler_audio);
    if (!render.sampler_events.empty()) render.events.swap(render.sampler_events);
}

void render_instrument_plugin(OfflineRender& render, std::size_t position, const RenderBlock& block) {
    PluginInstance& instrument = *render.tracks[position].instrument;
    const std::size_t channels = std::clamp<std::size_t>(std::max<std::size_t>(instrument.channel_counts().second, 2), 1,
                                                         kMaxInstrumentChannels);
    // A fresh buffer each block: it stays the track's instrument output, which
    // the sidechain stage reads after every track is rendered.
    std::vector<float> output(block.frames * channels, 0.0f);
    if (instrument.process_instrument(output, channels, render.events, block.transport) != ProcessStatus::Ok) return;
    for (std::size_t f = 0; f < block.frames; ++f) {
        for (std::size_t c = 0; c < kRenderChannels; ++c) {
            render.track_buffer[f * kRenderChannels + c] += output[f * channels + std::min(c, channels - 1)];
        }
    }
    render.instrument_outputs[position] = InstrumentOutput{std::move(output), channels};
}

void run_effect_chain(OfflineRender& render, PreparedTrack& prepared, const RenderBlock& block) {
    const std::vector<bool>& bypass = prepared.track.effect_bypass;
    for (std::size_t j = 0; j < prepared.effects.size(); ++j) {
        if (!prepared.effects[j] || (j < bypass.size() && bypass[j])) continue;
        std::fill(render.effect_buffer.begin(), render.effect_buffer.end(), 0.0f);
        if (prepared.effects[j]->process_effect(render.track_buffer, render.effect_buffer, kRenderChannels,
                                                render.events, block.transport) == ProcessStatus::Ok) {
            render.track_buffer.swap(render.effect_buffer);
        }
    }
}

void add_at_level(const std::vector<float>& signal, float level, std::vector<float>& output) {
    const float gain = std::clamp(level, 0.0f, 1.0f);  // NaN stays NaN
    const std::size_t n = std::min(output.size(), signal.size());
    for (std::size_t k = 0; k < n; ++k) output[k] += gain * signal[k];
}

void render_track(OfflineRender& render, std::size_t position, const RenderBlock& block) {
    PreparedTrack& prepared = render.tracks[position];
    const RenderTrack& track = prepared.track;
    std::fill(render.track_buffer.begin(), render.track_buffer.end(), 0.0f);

    set_automated_params(prepared, block.beat);
    const std::vector<PianoRollNote>& notes =
        notes_in_block(render.note_indices[position], track.notes, block.start, block.end);
    gather_track_events(render, notes, block);
    if (track.instrument_path && *track.instrument_path == kQuillSynthPath) {
        render_sampler(render, position, notes, block);
    } else if (prepared.instrument) {
        render_instrument_plugin(render, position, block);
    }
    for (const ClipRenderItem& item : render.clips[position]) {
        render_clip_block(render.track_buffer, kRenderChannels, item.clip, *item.audio, block.start, block.end,
                          static_cast<float>(render.job.sample_rate));
    }
    run_effect_chain(render, prepared, block);
    add_at_level(render.track_buffer, track.level, render.track_outputs[position]);
}

void clear_block_buffers(OfflineRender& render, std::size_t len) {
    for (std::vector<float>* buffer : {&render.mix, &render.track_buffer, &render.effect_buffer}) buffer->assign(len, 0.0f);
    for (std::vector<float>& output : render.track_outputs) output.assign(len, 0.0f);
    for (std::optional<InstrumentOutput>& output : render.instrument_outputs) output.reset();
}

// The mix starts the block at 0 (clear_block_buffers).
void mix_down(OfflineRender& render) {
    for (const std::vector<float>& output : render.track_outputs) {
        const std::size_t n = std::min(render.mix.size(), output.size());
        for (std::size_t k = 0; k < n; ++k) render.mix[k] += output[k];
    }
}

}  // namespace

std::optional<ScheduledAudioClip> render_clip_extent(const ScheduledAudioClip& clip, const DecodedAudio& audio,
                                                     RenderTailMode tail_mode, float sample_rate) {
    const std::uint64_t source_frames = audio.samples.size() / std::max<std::size_t>(audio.channels, 1);
    if (source_frames == 0) return std::nullopt;
    if (tail_mode == RenderTailMode::Wrap) return clip;

    // The clip ends at the first frame whose position, as clip playback
    // computes it, reads past the source.
    const ClipReadRate rate = clip_read_rate(clip, audio, sample_rate);
    const double ratio = rate.rate_ratio;
    const double time_factor = rate.time_factor;
    if (!(ratio > 0.0)) return clip;  // every frame reads the source's first frame
    const double n = static_cast<double>(source_frames);
    const auto past_source = [&](std::uint64_t t) {
        return clip_source_position(add_saturating(t, clip.offset_samples), rate) >= n;
    };
    const double estimate = std::ceil(n * time_factor / ratio - static_cast<double>(clip.offset_samples));
    std::uint64_t end = !(estimate > 0.0) ? 0
                        : estimate >= static_cast<double>(clip.length_samples)
                            ? clip.length_samples
                            : static_cast<std::uint64_t>(estimate);
    while (end > 0 && past_source(end - 1)) --end;
    while (end < clip.length_samples && !past_source(end)) ++end;
    if (end == 0) return std::nullopt;
    ScheduledAudioClip played = clip;
    played.length_samples = end;
    return played;
}

OfflineRender prepare_offline_render(const RenderJob& job, std::vector<TrackRuntime>& runtimes,
                                     Locked<AudioCache>& cache) {
    reset_sampler_voices_for_render(job, runtimes);
    OfflineRender render{job, runtimes, cache, render_range(job), {}, {}, {}, 1.0f, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    render.tracks = instantiate_render_plugins(job, kRenderChannels);
    for (PreparedTrack& prepared : render.tracks) restore_render_plugins(prepared);
    const BlockTransport transport = render_transport(job, render.range.start_sample);
    send_render_panic(render.tracks, kRenderChannels, job.block_frames, transport);
    preroll_plugins(render.tracks, kRenderChannels, job.block_frames, kPrerollBlocks, transport);
    render.clips = gather_track_clips(job);
    for (const RenderTrack& track : job.tracks) {
        render.note_indices.push_back(
            index_render_notes(track.notes, render.range.samples_per_beat, render.range.start_sample));
    }
    render.route_envelopes.assign(job.routes.size(), 1.0f);
    render.track_outputs.resize(job.tracks.size());
    render.instrument_outputs.resize(job.tracks.size());
    return render;
}

std::span<const float> render_offline_block(OfflineRender& render, std::uint64_t frames_done) {
    const RenderJob& job = render.job;
    const std::uint64_t left = render.range.total_frames > frames_done ? render.range.total_frames - frames_done : 0;
    RenderBlock block;
    block.frames = static_cast<std::size_t>(std::min<std::uint64_t>(left, std::max<std::size_t>(job.block_frames, 1)));
    block.start = render.range.start_sample + frames_done;
    block.end = block.start + block.frames;
    block.first = frames_done == 0;
    block.beat = static_cast<float>(static_cast<double>(block.start) / render.range.samples_per_beat);
    block.transport = render_transport(job, block.start);

    clear_block_buffers(render, block.frames * kRenderChannels);
    for (std::size_t i = 0; i < render.tracks.size(); ++i) {
        if (render.tracks[i].track.audible) render_track(render, i, block);
    }
    apply_sidechain_routes(render.track_outputs, render.instrument_outputs, job.routes, block.frames, kRenderChannels,
                           static_cast<float>(job.sample_rate), render.route_envelopes);
    mix_down(render);
    apply_master_compressor(render.mix, kRenderChannels, static_cast<float>(job.sample_rate), job.master,
                            render.master_envelope);
    return render.mix;
}

}  // namespace velmora
