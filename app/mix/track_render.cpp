#include "app/mix/track_render.h"

#include <optional>

namespace velmora {

namespace {

// A track is suspended from its fourth idle block in a row on, so that
// effect and voice tails of the first three are still heard.
constexpr std::uint32_t kIdleBlocksBeforeSuspend = 3;

void skip_track(const BlockContext& block, TrackEngineState& state) {
    state.peak_left.store(0.0f);
    state.peak_right.store(0.0f);
    state.peak.store(0.0f);
    state.activity_left.store(0.0f);
    state.activity_right.store(0.0f);
    if (auto output = state.output.try_lock()) silence_track_output(**output, block.len);
}

// Whether the track has nothing at all to play this block.
bool track_idle(const TrackBlockSlice& slice, const NoteList& notes, const LaneList& lanes, TrackEngineState& state) {
    std::size_t live_count = 0;
    if (auto live = state.live_midi.try_lock()) live_count = (*live)->size();
    const bool has_launched_midi = slice.slot && slice.slot->clip.is_midi;
    const bool has_launched_audio = slice.slot && !slice.slot->clip.is_midi;
    return (!notes || notes->empty()) && !has_launched_midi && !slice.has_clips && !has_launched_audio &&
           live_count == 0 && !state.held_live_keys.any() && (!lanes || lanes->empty());
}

// Counts the idle blocks; true once the track is to be skipped.
bool suspended(bool idle, TrackEngineState& state) {
    if (!idle) {
        state.idle_blocks.store(0, std::memory_order_relaxed);
        return false;
    }
    return state.idle_blocks.fetch_add(1, std::memory_order_relaxed) + 1 > kIdleBlocksBeforeSuspend;
}

}  // namespace

void render_track_task(const BlockContext& block, TrackBlockSlice& slice) {
    TrackEngineState& state = *slice.track.state;
    if (slice.mix.muted || (block.any_solo && !slice.mix.solo)) {
        skip_track(block, state);
        return;
    }
    // Snapshots are shared handles: taking one copies no notes or lanes.
    NoteList notes;
    if (block.song_playing) {
        if (auto locked = state.notes.try_lock()) notes = **locked;
    }
    LaneList lanes;
    if (auto locked = state.automation_lanes.try_lock()) lanes = **locked;
    if (block.live.smart_suspend && suspended(track_idle(slice, notes, lanes, state), state)) {
        skip_track(block, state);
        return;
    }

    // The working lists are busy only while the main thread trades them for
    // larger ones: the track sits this block out.
    auto held_scratch = state.scratch.try_lock();
    if (!held_scratch) {
        skip_track(block, state);
        return;
    }
    TrackScratch& scratch = **held_scratch;

    // Held for the whole block; a busy one has its fixed fallback.
    auto learned = state.cc_param_map.try_lock();
    auto bypass = state.effect_bypass.try_lock();
    auto output = state.output.try_lock();

    scratch.effect_refs.clear();
    for (const std::optional<SharedPluginInstance>& effect : slice.track.effects) {
        scratch.effect_refs.push_back(plugin_ref(effect));
    }
    TrackBlockInput input;
    input.state = &state;
    input.instrument = plugin_ref(slice.track.instrument);
    input.effects = scratch.effect_refs;
    input.notes = &notes;
    if (lanes) input.lanes = *lanes;
    input.bypass = bypass ? &**bypass : nullptr;
    input.learned = learned ? &**learned : nullptr;
    input.sampler = state.sampler_enabled.load(std::memory_order_relaxed);
    input.clips = slice.clip_items;
    input.slot = &slice.slot;
    input.level = slice.mix.level;
    TrackBlockOutput destination{output ? &**output : nullptr, slice.instrument_scratch, slice.instrument_channels,
                                 slice.instrument_active};
    render_track_block(block, input, destination, scratch);
}

}  // namespace velmora
