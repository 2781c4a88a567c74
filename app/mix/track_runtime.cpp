/*
 * Builds and updates the state a track shares between the main thread and the audio side, and the
 * memory the mix works in. Notes, lanes and sampler settings are put into a new handle first; for
 * notes and sampler settings the working lists are then grown, and only after that does the handle
 * replace the old one, which goes to the retired list. Preparing playback records how many beats a
 * block spans, and notes handed over later are measured against that span. The mix memory is sized
 * by track and frame count, and the callback load is kept in atomics that can be read at any time.
 */
#include "app/mix/track_runtime.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/media/quillsynth_preload.h"
#include "app/mix/track_room.h"

namespace velmora {

namespace {

// The engine gets its own copy of the settings, so later edits to the track do not reach it until
// they are pushed again. A track without settings gets the defaults, so the handle is not null.
SamplerStateHandle sampler_state_of(const Track& track) {
    return std::make_shared<const QuillSynthState>(track.quillsynth ? *track.quillsynth : default_quillsynth_state());
}

template <class T>
void reserve_at_least(std::vector<T>& list, std::size_t room) {
    if (list.capacity() < room) list.reserve(room);
}

// Grows the working lists before the audio side can meet what needs the
// room. The lock is taken only when they grow, and only while the lists
// trade places with larger ones made beforehand; the ones traded out are
// released here.
void make_room(TrackEngineState& state, TrackRoom wanted) {
    // Room only grows, field by field, and a field left at zero asks for nothing: {300, 0, 0, 0}
    // wanted against the fresh {0, 128, 8192, 16384} gives {300, 128, 8192, 16384}.
    const TrackRoom room = room_for_both(state.room, wanted);
    if (room == state.room) return;
    TrackScratch larger = scratch_with_room(room);
    trade_for_room(*state.scratch.lock(), larger);
    if (room.block_samples > state.room.block_samples) {
        // The output keeps its last block, which the mixdown reads again
        // whenever the track's task leaves it untouched.
        std::vector<float> output;
        output.reserve(room.block_samples);
        // The guard is declared after `output` and so is destroyed first: the old buffer, which
        // the swap leaves in `output`, is freed only once the lock is released.
        auto locked = state.output.lock();
        output.assign(locked->begin(), locked->end());
        locked->swap(output);
    }
    // Stored last, because the check above needs the old size to tell whether the output has to
    // grow.
    state.room = room;
}

TrackRoom note_room(const NoteList& notes, double span_beats) { return {densest_note_events(notes, span_beats), 0}; }

}  // namespace

std::uint64_t fresh_track_runtime_key() {
    // Handles are made on the main thread, renders make theirs on their own.
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough, since the keys only have to differ and order no other memory.
    // Counting starts at 1, so 0 is not handed out.
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::vector<std::uint64_t> track_runtime_keys(const std::vector<TrackRuntime>& runtimes) {
    std::vector<std::uint64_t> keys;
    keys.reserve(runtimes.size());
    for (const TrackRuntime& runtime : runtimes) keys.push_back(runtime.key);
    return keys;
}

std::optional<std::size_t> track_index_with_key(std::span<const std::uint64_t> keys, std::uint64_t key) {
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) return std::nullopt;
    return static_cast<std::size_t>(found - keys.begin());
}

TrackRuntime new_track_runtime(const Track& track) {
    TrackRuntime runtime;
    TrackEngineState& state = *runtime.state;
    state.effect_bypass.set(effect_bypass_flags(track.effects));
    NoteList notes(track.midi_notes);
    const SamplerStateHandle settings = sampler_state_of(track);
    // The span is still 0 beats here, so only events on the same beat are counted together, such
    // as four notes starting at once. prepare_track_playback measures again with the real span.
    make_room(state, room_for_both(note_room(notes, state.planned_span_beats), {0, settings->samples.size()}));
    state.notes.set(std::move(notes));
    state.automation_lanes.set(std::make_shared<const std::vector<AutomationLane>>(track.automation_lanes));
    reserve_at_least(*state.live_midi.lock(), kLiveMidiRoom);
    reserve_at_least(*state.pending_param_changes.lock(), 64);
    state.sampler_enabled.store(track.quillsynth.has_value(), std::memory_order_relaxed);
    // make_room touches the output only when the block room grows beyond its starting value, so
    // the buffer gets that starting room here.
    reserve_at_least(*state.output.lock(), state.room.block_samples);
    reserve_at_least(*state.effect_in_meters.lock(), kEffectMeterRoom);
    reserve_at_least(*state.effect_out_meters.lock(), kEffectMeterRoom);
    state.sampler_state.set(settings);
    return runtime;
}

std::vector<SharedPluginInstance> take_out_plugin_instances(std::vector<TrackRuntime>& runtimes) {
    std::vector<SharedPluginInstance> out;
    for (TrackRuntime& runtime : runtimes) {
        // The exchange leaves the slot empty; moving out of the optional alone would leave it
        // holding a moved-from instance.
        if (auto instrument = std::exchange(runtime.instrument, std::nullopt)) out.push_back(std::move(*instrument));
        for (std::optional<SharedPluginInstance>& effect : runtime.effects) {
            if (effect) out.push_back(std::move(*effect));
        }
        runtime.effects.clear();
    }
    return out;
}

void set_runtime_notes(TrackRuntime& runtime, const Track& track) {
    TrackEngineState& state = *runtime.state;
    NoteList notes(track.midi_notes);
    // Must come before the swap: once the notes are visible, a block may meet their densest
    // passage and would have to grow its lists. After the swap `notes` holds the old list, which
    // is retired outside the lock.
    make_room(state, note_room(notes, state.planned_span_beats));
    std::swap(*state.notes.lock(), notes);
    state.retired.retire(notes.handle());
}

// Needs no make_room, as no field of TrackRoom depends on the lanes.
void set_runtime_automation(TrackRuntime& runtime, const Track& track) {
    TrackEngineState& state = *runtime.state;
    publish_handle(state.automation_lanes, std::make_shared<const std::vector<AutomationLane>>(track.automation_lanes),
                   state.retired);
}

void prepare_track_playback(TrackRuntime& runtime, const PlaybackBlock& block) {
    TrackEngineState& state = *runtime.state;
    // Set before note_room reads it. With 512 frames at 24000 samples per beat it is 514 / 24000,
    // about 0.021 beats. In stereo such a block takes 1024 track samples and 8192 plug-in samples,
    // which the fresh lists already hold; 4096 frames take 65536 plug-in samples, so that list
    // grows.
    state.planned_span_beats = block_span_beats(block.frames, block.samples_per_beat);
    make_room(state, room_for_both(note_room(state.notes.get(), state.planned_span_beats), block_room(block)));
}

void set_runtime_effect_bypass(TrackRuntime& runtime, const Track& track) {
    runtime.state->effect_bypass.set(effect_bypass_flags(track.effects));
}

// A track without sampler settings leaves the engine's last ones in place, and only the enabled
// flag changes.
void apply_quillsynth_state(TrackRuntime& runtime, const Track& track, bool enabled, Locked<AudioCache>& cache) {
    TrackEngineState& state = *runtime.state;
    if (track.quillsynth) {
        // A state without samples replaces the old one too, so samples that
        // were removed stop sounding.
        SamplerStateHandle settings = sampler_state_of(track);
        // Reads the sample count before the handle is moved away, and makes the room before a
        // block can look up the new samples.
        make_room(state, {0, settings->samples.size()});
        publish_handle(state.sampler_state, std::move(settings), state.retired);
        preload_quillsynth_samples(track.quillsynth->samples, cache);
    }
    state.sampler_enabled.store(enabled, std::memory_order_relaxed);
    if (!enabled) silence_sampler_voices(runtime);
}

void silence_sampler_voices(TrackRuntime& runtime) {
    auto voices = runtime.state->sampler_voices.lock();
    voices->voices.clear();
    voices->sequence_counter = 0;
}

// Some lists only get capacity here and stay empty (mix_settings, slots, routes, route_envelopes);
// ensure_mix_state gives all of these but routes their size, so it has to run before they are
// indexed by track.
MixState new_mix_state(std::size_t tracks, std::size_t frames) {
    MixState state;
    state.has_clips.assign(tracks, 0);
    state.clip_items.resize(tracks);
    for (auto& items : state.clip_items) items.reserve(kClipItemRoom);
    state.instrument_scratch.assign(tracks, std::vector<float>(frames * kMaxInstrumentChannels, 0.0f));
    state.instrument_channels.assign(tracks, 0);
    state.instrument_active.assign(tracks, 0);
    state.route_envelopes.reserve(kRouteRoom);
    state.mix_settings.reserve(tracks);
    state.slots.reserve(tracks);
    state.routes.reserve(kRouteRoom);
    state.held_outputs.resize(tracks);
    state.signals.resize(tracks);
    return state;
}

void ensure_mix_state(MixState& state, std::size_t tracks, std::size_t frames) {
    state.has_clips.resize(tracks, 0);
    // A plain resize would add lists without room, which would then allocate on their first clip.
    // The resize after the loop only cuts off surplus tracks.
    while (state.clip_items.size() < tracks) {
        state.clip_items.emplace_back().reserve(kClipItemRoom);
    }
    state.clip_items.resize(tracks);
    const std::size_t scratch = frames * kMaxInstrumentChannels;
    state.instrument_scratch.resize(tracks);
    for (auto& buffer : state.instrument_scratch) {
        // Buffers grow but do not shrink, so a shorter block reuses the larger one. For 512 frames
        // each needs 512 * 16 = 8192 floats.
        if (buffer.size() < scratch) buffer.resize(scratch, 0.0f);
    }
    state.instrument_channels.resize(tracks, 0);
    state.instrument_active.resize(tracks, 0);
    state.held_outputs.resize(tracks);
    state.signals.resize(tracks);
    state.mix_settings.resize(tracks, default_track_mix());
    state.slots.resize(tracks);
    if (state.route_envelopes.size() < kRouteRoom) state.route_envelopes.resize(kRouteRoom, 1.0f);
}

// Expects one caller at a time: the peak is read, compared and stored in separate steps, so two
// callers could overwrite the higher value.
void record_callback_load(AudioLoadStats& stats, float duration_ms, bool over_budget) {
    stats.blocks.fetch_add(1, std::memory_order_relaxed);
    if (over_budget) stats.overruns.fetch_add(1, std::memory_order_relaxed);
    stats.last_ms.store(duration_ms);
    if (duration_ms > stats.peak_ms.load()) stats.peak_ms.store(duration_ms);
}

// Each value is read on its own, so a snapshot taken during a callback can pair the new block
// count with the previous duration.
AudioLoadSnapshot audio_load_snapshot(const AudioLoadStats& stats) {
    return {stats.blocks.load(std::memory_order_relaxed), stats.overruns.load(std::memory_order_relaxed),
            stats.last_ms.load(), stats.peak_ms.load()};
}

}  // namespace velmora
