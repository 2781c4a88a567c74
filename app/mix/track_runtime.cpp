#include "app/mix/track_runtime.h"

#include <utility>

#include "app/media/audio_decode.h"

namespace velmora {

namespace {

SamplerStateHandle sampler_state_of(const Track& track) {
    return std::make_shared<const QuillSynthState>(track.quillsynth ? *track.quillsynth : default_quillsynth_state());
}

template <class T>
void reserve_at_least(std::vector<T>& list, std::size_t room) {
    if (list.capacity() < room) list.reserve(room);
}

}  // namespace

TrackRuntime new_track_runtime(const Track& track) {
    TrackRuntime runtime;
    TrackEngineState& state = *runtime.state;
    state.effect_bypass.set(effect_bypass_flags(track.effects));
    state.notes.set(NoteList(track.midi_notes));
    state.automation_lanes.set(std::make_shared<const std::vector<AutomationLane>>(track.automation_lanes));
    reserve_at_least(*state.live_midi.lock(), kLiveMidiRoom);
    reserve_at_least(*state.pending_param_changes.lock(), 64);
    state.sampler_enabled.store(track.quillsynth.has_value(), std::memory_order_relaxed);
    reserve_at_least(*state.output.lock(), kTrackOutputRoom);
    reserve_at_least(*state.effect_in_meters.lock(), kEffectMeterRoom);
    reserve_at_least(*state.effect_out_meters.lock(), kEffectMeterRoom);
    state.sampler_state.set(sampler_state_of(track));
    return runtime;
}

std::vector<SharedPluginInstance> take_out_plugin_instances(std::vector<TrackRuntime>& runtimes) {
    std::vector<SharedPluginInstance> out;
    for (TrackRuntime& runtime : runtimes) {
        if (auto instrument = std::exchange(runtime.instrument, std::nullopt)) out.push_back(std::move(*instrument));
        for (std::optional<SharedPluginInstance>& effect : runtime.effects) {
            if (effect) out.push_back(std::move(*effect));
        }
        runtime.effects.clear();
    }
    return out;
}

void set_runtime_notes(TrackRuntime& runtime, const Track& track) {
    NoteList notes(track.midi_notes);
    runtime.state->notes.set(std::move(notes));
}

void set_runtime_automation(TrackRuntime& runtime, const Track& track) {
    auto lanes = std::make_shared<const std::vector<AutomationLane>>(track.automation_lanes);
    runtime.state->automation_lanes.set(std::move(lanes));
}

void set_runtime_effect_bypass(TrackRuntime& runtime, const Track& track) {
    runtime.state->effect_bypass.set(effect_bypass_flags(track.effects));
}

void apply_quillsynth_state(TrackRuntime& runtime, const Track& track, bool enabled, Locked<AudioCache>& cache) {
    TrackEngineState& state = *runtime.state;
    if (track.quillsynth) {
        // A state without samples replaces the old one too, so samples that
        // were removed stop sounding.
        state.sampler_state.set(sampler_state_of(track));
        auto locked_cache = cache.lock();
        for (const QuillSynthSample& sample : track.quillsynth->samples) {
            if (locked_cache->get(sample.path)) continue;
            if (SharedAudio audio = load_audio_file(sample.path)) locked_cache->insert(sample.path, std::move(audio));
        }
    }
    state.sampler_enabled.store(enabled, std::memory_order_relaxed);
    if (!enabled) {
        auto voices = state.sampler_voices.lock();
        voices->voices.clear();
        voices->sequence_counter = 0;
    }
}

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
    state.scratch.resize(tracks);
    state.held_outputs.resize(tracks);
    state.signals.resize(tracks);
    return state;
}

void ensure_mix_state(MixState& state, std::size_t tracks, std::size_t frames) {
    state.has_clips.resize(tracks, 0);
    while (state.clip_items.size() < tracks) {
        state.clip_items.emplace_back().reserve(kClipItemRoom);
    }
    state.clip_items.resize(tracks);
    const std::size_t scratch = frames * kMaxInstrumentChannels;
    state.instrument_scratch.resize(tracks);
    for (auto& buffer : state.instrument_scratch) {
        if (buffer.size() < scratch) buffer.resize(scratch, 0.0f);
    }
    state.instrument_channels.resize(tracks, 0);
    state.instrument_active.resize(tracks, 0);
    state.scratch.resize(tracks);
    state.held_outputs.resize(tracks);
    state.signals.resize(tracks);
    state.mix_settings.resize(tracks, default_track_mix());
    state.slots.resize(tracks);
    if (state.route_envelopes.size() < kRouteRoom) state.route_envelopes.resize(kRouteRoom, 1.0f);
}

void record_callback_load(AudioLoadStats& stats, float duration_ms, bool over_budget) {
    stats.blocks.fetch_add(1, std::memory_order_relaxed);
    if (over_budget) stats.overruns.fetch_add(1, std::memory_order_relaxed);
    stats.last_ms.store(duration_ms);
    if (duration_ms > stats.peak_ms.load()) stats.peak_ms.store(duration_ms);
}

AudioLoadSnapshot audio_load_snapshot(const AudioLoadStats& stats) {
    return {stats.blocks.load(std::memory_order_relaxed), stats.overruns.load(std::memory_order_relaxed),
            stats.last_ms.load(), stats.peak_ms.load()};
}

}  // namespace velmora
