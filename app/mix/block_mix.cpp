/*
 * Claims a block's frames on the playhead, cuts the block where the loop wraps, and renders each
 * piece as a segment of its own. A segment refreshes its copies of the shared lists, gathers the
 * clips that overlap it, renders the tracks in parallel, then ducks and mixes their outputs.
 * MixState carries buffers and settings between these steps and from one block to the next, so
 * their order matters. Shared lists are taken with try_lock, and a busy one costs fresh data, not
 * time.
 */
#include "app/mix/block_mix.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/mix/track_mixdown.h"
#include "app/mix/parallel_tasks.h"
#include "app/mix/track_render.h"

namespace velmora {

namespace {

// Copies a shared list into the mix's copy when its lock is free; a busy
// lock keeps the previous block's copy.
template <class T>
void copy_when_free(Locked<std::vector<T>>& shared, std::vector<T>& copy) {
    if (auto locked = shared.try_lock()) copy.assign((*locked)->begin(), (*locked)->end());
}

// The same for a list with one entry per track, of which the first `tracks`
// are copied, or as many as the copy has room for: a list published for
// more tracks than the block plays (the UI adds one) grows nothing here.
template <class T>
void copy_tracks_when_free(Locked<std::vector<T>>& shared, std::vector<T>& copy, std::size_t tracks) {
    auto locked = shared.try_lock();
    if (!locked) return;
    const std::vector<T>& source = **locked;
    // With 9 published entries, 8 tracks and room for 8, 8 are copied; a source shorter than the
    // track count is copied whole, leaving the copy short.
    const std::size_t count = std::min(source.size(), std::max(tracks, copy.capacity()));
    copy.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(count));
}

// The tracks' output buffers, held through the sidechain and the mixdown; a
// busy one is left out of both.
void hold_track_outputs(MixInputs& in, MixState& state) {
    for (std::size_t t = 0; t < in.tracks.size(); ++t) {
        // The lock stays in held_outputs because both later steps work on the buffer it guards.
        // Run this after the track tasks, which set instrument_active.
        state.held_outputs[t] = in.tracks[t].state->output.try_lock();
        TrackSignal& signal = state.signals[t];
        signal = TrackSignal{};
        if (state.held_outputs[t]) signal.output = **state.held_outputs[t];
        if (state.instrument_active[t] != 0) {
            signal.instrument = state.instrument_scratch[t];
            signal.instrument_channels = state.instrument_channels[t];
        }
    }
}

void release_track_outputs(MixState& state) {
    for (auto& held : state.held_outputs) held.reset();
}

// One stretch of the timeline without a loop wrap inside it.
bool render_segment(std::span<float> output, MixInputs& in, std::uint64_t start, std::size_t frames,
                    double samples_per_beat, bool restart, bool looped, bool song_playing) {
    MixState& state = in.mix_state;
    const std::size_t n = in.tracks.size();
    const std::size_t channels = in.channels;
    std::atomic<bool> rendered{false};

    BlockContext block = block_at(start, frames, channels, in.sample_rate, samples_per_beat);
    // The tempo is worked back from samples_per_beat, so it carries the caller's floor of 1 bpm:
    // 48000 × 60 ÷ 24000 = 120.
    block.transport = {in.sample_rate, in.sample_rate * 60.0 / samples_per_beat, static_cast<std::int64_t>(start),
                       song_playing};
    block.restart = restart;
    block.looped = looped;
    block.song_playing = song_playing;
    block.live = {.input = true, .launched_clips = true, .meters = true, .smart_suspend = in.smart_suspend_tracks};
    block.cache = &in.audio_cache;
    block.rendered = &rendered;

    copy_tracks_when_free(in.mix_settings, state.mix_settings, n);
    // Gathered here because a track's task is given only its own settings and could not see
    // another track's solo.
    block.any_solo = std::any_of(state.mix_settings.begin(), state.mix_settings.end(),
                                 [](const TrackMixSettings& mix) { return mix.solo; });
    copy_tracks_when_free(in.performance_slots, state.slots, n);
    // Must follow the copies, which may hold fewer than n entries, and precede the code that
    // indexes the state by track.
    ensure_mix_state(state, n, frames);
    std::fill(state.has_clips.begin(), state.has_clips.end(), 0);
    for (auto& items : state.clip_items) items.clear();
    // A flag left over from the previous segment would put its old instrument buffer into this
    // mix.
    std::fill(state.instrument_active.begin(), state.instrument_active.end(), 0);

    if (song_playing) {
        // Unlike the copied lists, a busy schedule has no earlier copy to fall back on: this
        // segment gets no scheduled clips.
        if (auto schedule = in.clip_schedule.try_lock()) {
            for (const ScheduledAudioClip& clip : **schedule) {
                if (clip.track_index >= n) continue;
                const std::uint64_t end = clip.start_sample + clip.length_samples;
                // Both ends are half-open: a clip at 1000 with length 500 misses a segment that
                // ends at 1000 and one that starts at 1500.
                if (!(block.block_end > clip.start_sample && block.block_start < end)) continue;
                // Set before the cache lookup, so a track counts as having clips even when their
                // audio is not available.
                state.has_clips[clip.track_index] = 1;
                SharedAudio audio;
                if (auto cache = in.audio_cache.try_lock()) audio = (*cache)->get(*clip.path);
                if (audio) state.clip_items[clip.track_index].push_back({clip, std::move(audio)});
            }
        }
    }

    copy_when_free(in.routes, state.routes);
    // Envelopes carry over between segments by route index; added routes start at 1.
    state.route_envelopes.resize(state.routes.size(), 1.0f);

    // Each task gets the entries of its own track, so the state needs no locks here. The tasks
    // refer to locals of this function and must all have ended when the call returns.
    for_each_in_parallel(n, [&](std::size_t t) {
        TrackBlockSlice slice{in.tracks[t],          state.mix_settings[t],        state.has_clips[t] != 0,
                              state.clip_items[t],   state.slots[t],               state.instrument_scratch[t],
                              state.instrument_channels[t], state.instrument_active[t]};
        render_track_task(block, slice);
    });
    const bool any_sound = rendered.load(std::memory_order_relaxed);

    hold_track_outputs(in, state);
    const std::span<const TrackSignal> signals(state.signals.data(), n);
    // Ducking comes before the mixdown, which reads the same signals.
    duck_sidechain_routes(signals, state.routes, frames, channels, in.sample_rate, state.route_envelopes);
    mix_tracks_down(signals, output);
    release_track_outputs(state);
    return any_sound;
}

// Runs once per block, after the last segment. If the slots are busy, the meters are not updated
// for this block.
void update_meters(MixInputs& in, std::size_t frames) {
    auto slots = in.meter_slots.try_lock();
    if (!slots) return;
    const std::size_t n = in.tracks.size();
    // Only ever grows the list, and does so before the tasks start, since resizing would
    // invalidate the slots they write to.
    if ((*slots)->size() < n) (*slots)->resize(n);
    MixState& state = in.mix_state;
    for_each_in_parallel(n, [&](std::size_t t) {
        meter_track_task((**slots)[t], in.tracks[t], state.instrument_active[t] != 0, state.instrument_scratch[t],
                         state.instrument_channels[t], frames, in.channels);
    });
}

}  // namespace

bool mix_output_block(std::span<float> output, MixInputs& in) {
    const std::size_t channels = in.channels;
    if (channels == 0 || output.size() < channels) return false;
    // Rounds down, so samples beyond the last whole frame are left untouched.
    const std::size_t frames = output.size() / channels;
    const float tempo = std::bit_cast<float>(in.tempo_bits.load(std::memory_order_relaxed));
    const double samples_per_beat =
        static_cast<double>(in.sample_rate) * 60.0 / std::max(static_cast<double>(tempo), 1.0);
    // Returns the block's first frame and moves the playhead on at once, whether or not the song
    // is playing.
    std::uint64_t position = in.playhead.fetch_add(frames, std::memory_order_relaxed);
    const std::uint64_t loop_start = in.loop_start.load(std::memory_order_relaxed);
    const std::uint64_t loop_end = in.loop_end.load(std::memory_order_relaxed);
    // Reading clears the flag, so one request restarts one block only.
    bool restart = in.restart.exchange(false, std::memory_order_relaxed);
    const bool song_playing = in.song_playing.load(std::memory_order_relaxed);
    const bool loop_active = song_playing && loop_start < loop_end;

    // A block that crosses the loop end plays up to it and goes on from the
    // loop start, so the loop is seamless.
    bool any_sound = false;
    // looped marks just the segment that follows a jump, while wrapped remembers for the whole
    // block that the playhead needs correcting.
    bool looped = false;
    bool wrapped = false;
    std::size_t written = 0;
    while (written < frames) {
        std::size_t remaining = frames - written;
        // With a loop of 1000 to 2000, position 1900 and 512 frames, 100 frames play first, then
        // the jump, then 412 from 1000. A position already past the loop end plays on without
        // wrapping. As the loop is never empty here, each jump is followed by at least one frame.
        if (loop_active && position <= loop_end && position + remaining > loop_end) {
            remaining = static_cast<std::size_t>(loop_end - position);
            if (remaining == 0) {
                position = loop_start;
                looped = true;
                wrapped = true;
                continue;
            }
        }
        const auto segment = output.subspan(written * channels, remaining * channels);
        // The call stands left of the || so that it runs even when an earlier segment made sound.
        any_sound = render_segment(segment, in, position, remaining, samples_per_beat, restart, looped, song_playing) ||
                    any_sound;
        restart = false;
        looped = false;
        position += remaining;
        written += remaining;
    }
    // In the example above fetch_add left 2412, and this puts the playhead at 1412.
    if (wrapped) in.playhead.store(position, std::memory_order_relaxed);
    update_meters(in, frames);
    return any_sound;
}

}  // namespace velmora
