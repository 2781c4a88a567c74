#include "app/mix/track_render.h"

#include <algorithm>
#include <cmath>

#include "app/arranger/automation_eval.h"
#include "app/mix/clip_playback.h"
#include "app/mix/note_events.h"
#include "app/mix/sampler_render.h"

namespace velmora {

namespace {

// A track is suspended from its fourth idle block in a row on, so that
// effect and voice tails of the first three are still heard.
constexpr std::uint32_t kIdleBlocksBeforeSuspend = 3;
constexpr float kActivityPerEvent = 0.0625f;
constexpr std::uint8_t kFirstReservedController = 120;

void store_meters(TrackEngineState& state, float left, float right, float activity) {
    state.peak_left.store(left);
    state.peak_right.store(right);
    state.peak.store(std::max(left, right));
    state.activity_left.store(activity);
    state.activity_right.store(activity);
}

void skip_track(const BlockContext& block, TrackEngineState& state) {
    store_meters(state, 0.0f, 0.0f, 0.0f);
    if (auto output = state.output.try_lock()) {
        (*output)->resize(block.len);  // capacity is reserved; no allocation in the steady state
        std::fill((*output)->begin(), (*output)->end(), 0.0f);
    }
}

bool has_note_on(std::span<const MidiEvent> events) {
    return std::any_of(events.begin(), events.end(),
                       [](const MidiEvent& e) { return e.kind == MidiEvent::Kind::NoteOn; });
}

float largest_magnitude(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float x : samples) peak = std::max(peak, std::fabs(x));
    return peak;
}

void set_lane_values(const std::vector<AutomationLane>* lanes, const AutomationTarget& target,
                     const SharedPluginInstance& plugin, float beat) {
    if (!lanes) return;
    for (const AutomationLane& lane : *lanes) {
        if (!(lane.target == target)) continue;
        if (const auto value = automation_value_at(lane.points, beat)) set_shared_plugin_param(plugin, lane.param_id, *value);
    }
}

struct TrackBlock {
    const BlockContext& block;
    TrackBlockSlice& slice;
    TrackScratch& scratch;
    const std::vector<PianoRollNote>& notes;
    const std::vector<AutomationLane>* lanes;
    std::optional<Locked<CcParamMap>::Guard> cc_map;
    bool produced = false;

    TrackEngineState& state() { return *slice.track.state; }

    BlockTransport transport() const {
        return {block.sample_rate, block.sample_rate * 60.0 / block.samples_per_beat,
                static_cast<std::int64_t>(block.block_start), block.song_playing};
    }

    // The plug-in instrument's events in time order: the resets of a start
    // or loop wrap first, then the notes, launched clip and live input.
    void gather_track_midi() {
        auto& events = scratch.block_events;
        events.clear();
        append_reset_events(block.restart, block.looped, events);
        collect_clip_note_events(notes, block.block_start, block.block_end, block.samples_per_beat, events);
        events.insert(events.end(), scratch.launched_events.begin(), scratch.launched_events.end());
        if (auto live = state().live_midi.try_lock()) {
            events.insert(events.end(), (*live)->begin(), (*live)->end());
            (*live)->clear();
        }
        sort_events_in_time_order(events);
    }

    void apply_pending_param_changes(const SharedPluginInstance& instrument) {
        if (auto pending = state().pending_param_changes.try_lock()) {
            for (const PendingParamChange& change : **pending) {
                if (change.target.kind == AutomationTarget::Kind::Instrument) {
                    set_shared_plugin_param(instrument, change.param_id, change.value);
                } else {
                    scratch.pending_effect_changes.push_back(change);
                }
            }
            (*pending)->clear();
        }
        set_lane_values(lanes, AutomationTarget::instrument(), instrument, block.block_beat);
    }

    void run_track_instrument_plugin(const SharedPluginInstance& instrument) {
        scratch.played_events.clear();
        for (const MidiEvent& event : scratch.block_events) {
            if (event.kind == MidiEvent::Kind::ControlChange && event.controller() < kFirstReservedController && cc_map) {
                const auto mapped = (*cc_map)->find({event.channel, event.controller()});
                if (mapped != (*cc_map)->end()) {
                    set_shared_plugin_param(instrument, mapped->second,
                                            std::clamp(static_cast<double>(event.value()) / 127.0, 0.0, 1.0));
                    continue;
                }
            }
            scratch.played_events.push_back(event);
        }
        const std::size_t outputs = shared_plugin_channels(instrument).second;
        const std::size_t d = std::clamp<std::size_t>(std::max(outputs, block.channels), 1, kMaxInstrumentChannels);
        scratch.plugin_buffer.resize(block.frames * d);
        std::fill(scratch.plugin_buffer.begin(), scratch.plugin_buffer.end(), 0.0f);
        if (!process_shared_instrument(instrument, scratch.plugin_buffer, d, scratch.played_events, transport())) return;
        for (std::size_t f = 0; f < block.frames; ++f) {
            for (std::size_t c = 0; c < block.channels; ++c) {
                const std::size_t s = d == 1 ? 0 : std::min(c, d - 1);
                scratch.track_buffer[f * block.channels + c] += scratch.plugin_buffer[f * d + s];
            }
        }
        if (slice.instrument_scratch.size() < block.frames * d) slice.instrument_scratch.resize(block.frames * d);
        std::copy_n(scratch.plugin_buffer.begin(), block.frames * d, slice.instrument_scratch.begin());
        slice.instrument_channels = d;
        slice.instrument_active = 1;
        produced = true;
    }

    // Returns whether the block held a note-on for an instrument.
    bool render_instrument_stage() {
        scratch.launched_events.clear();
        if (slice.slot) {
            slot_note_events(*slice.slot, block.block_start, block.block_end, block.samples_per_beat,
                             scratch.launched_events);
        }
        bool note_on = false;
        if (state().sampler_enabled.load(std::memory_order_relaxed)) {
            scratch.sampler_events.clear();
            if (render_instrument_block(scratch.track_buffer, block.channels, block.sample_rate, block.block_start,
                                        block.block_end, block.samples_per_beat, block.restart, block.looped, notes,
                                        scratch.launched_events, state(), *block.cache, scratch.sampler_events,
                                        scratch.sampler_audio)) {
                produced = true;
            }
            note_on = has_note_on(scratch.sampler_events);
            scratch.played_events.insert(scratch.played_events.end(), scratch.sampler_events.begin(),
                                         scratch.sampler_events.end());
        }
        if (slice.track.instrument) {
            const SharedPluginInstance& instrument = *slice.track.instrument;
            gather_track_midi();
            note_on = note_on || has_note_on(scratch.block_events);
            apply_pending_param_changes(instrument);
            run_track_instrument_plugin(instrument);
        }
        return note_on;
    }

    // Returns whether the result ended in the spare buffer.
    bool run_effect_chain(const std::vector<bool>* bypass) {
        scratch.effect_in_peaks.clear();
        scratch.effect_out_peaks.clear();
        std::vector<float>* current = &scratch.track_buffer;
        std::vector<float>* spare = &scratch.spare_buffer;
        const auto& effects = slice.track.effects;
        for (std::size_t i = 0; i < effects.size(); ++i) {
            if (bypass && i < bypass->size() && (*bypass)[i]) {
                scratch.effect_in_peaks.push_back(0.0f);
                scratch.effect_out_peaks.push_back(0.0f);
                continue;
            }
            scratch.effect_in_peaks.push_back(largest_magnitude(*current));
            // An empty slot (an effect that did not load) passes the signal on,
            // as an effect that failed this block does.
            if (effects[i]) {
                const SharedPluginInstance& effect = *effects[i];
                const AutomationTarget target = AutomationTarget::effect(i);
                for (const PendingParamChange& change : scratch.pending_effect_changes) {
                    if (change.target == target) set_shared_plugin_param(effect, change.param_id, change.value);
                }
                set_lane_values(lanes, target, effect, block.block_beat);
                std::fill(spare->begin(), spare->end(), 0.0f);
                if (process_shared_effect(effect, *current, *spare, block.channels, {}, transport())) {
                    std::swap(current, spare);
                    produced = true;
                }
            }
            scratch.effect_out_peaks.push_back(largest_magnitude(*current));
        }
        if (auto meters = state().effect_in_meters.try_lock()) (*meters)->assign(scratch.effect_in_peaks.begin(), scratch.effect_in_peaks.end());
        if (auto meters = state().effect_out_meters.try_lock()) (*meters)->assign(scratch.effect_out_peaks.begin(), scratch.effect_out_peaks.end());
        return current == &scratch.spare_buffer;
    }

    void publish_peaks() {
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t f = 0; f < block.frames; ++f) {
            left = std::max(left, std::fabs(scratch.track_buffer[f * block.channels]));
            if (block.channels >= 2) right = std::max(right, std::fabs(scratch.track_buffer[f * block.channels + 1]));
        }
        if (block.channels < 2) right = left;
        state().peak_left.store(left);
        state().peak_right.store(right);
        state().peak.store(std::max(left, right));
    }

    void run() {
        scratch.track_buffer.resize(block.len);
        std::fill(scratch.track_buffer.begin(), scratch.track_buffer.end(), 0.0f);
        cc_map = state().cc_param_map.try_lock();
        scratch.pending_effect_changes.clear();
        scratch.played_events.clear();

        const bool note_on = render_instrument_stage();
        // At a start of playback whatever instruments held from before is
        // dropped, unless the block starts a note.
        if (block.restart && !note_on) std::fill(scratch.track_buffer.begin(), scratch.track_buffer.end(), 0.0f);

        const std::size_t played = scratch.played_events.size();
        const float activity = played == 0 ? 0.0f : std::min(static_cast<float>(played) * kActivityPerEvent, 1.0f);
        state().activity_left.store(activity);
        state().activity_right.store(activity);

        for (const ClipRenderItem& item : slice.clip_items) {
            render_clip_block(scratch.track_buffer, block.channels, item.clip, *item.audio, block.block_start,
                              block.block_end, block.sample_rate);
            produced = true;
        }
        if (slice.slot) {
            if (auto item = slot_audio_item(*slice.slot, block.samples_per_beat, *block.cache)) {
                render_clip_block(scratch.track_buffer, block.channels, item->clip, *item->audio, block.block_start,
                                  block.block_end, block.sample_rate);
                produced = true;
            }
        }

        scratch.spare_buffer.resize(block.len);
        bool in_spare = false;
        {
            auto bypass = state().effect_bypass.try_lock();
            in_spare = run_effect_chain(bypass ? &**bypass : nullptr);
        }
        if (in_spare) scratch.track_buffer.swap(scratch.spare_buffer);
        cc_map.reset();

        publish_peaks();
        if (produced) block.rendered->store(true, std::memory_order_relaxed);
        if (auto output = state().output.try_lock()) {
            (*output)->resize(scratch.track_buffer.size());
            const float level = slice.mix.level;
            std::transform(scratch.track_buffer.begin(), scratch.track_buffer.end(), (*output)->begin(),
                           [level](float x) { return x * level; });
        }
    }
};

}  // namespace

void render_track_task(const BlockContext& block, TrackBlockSlice& slice, TrackScratch& scratch) {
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
    std::size_t live_count = 0;
    if (auto live = state.live_midi.try_lock()) live_count = (*live)->size();

    if (block.smart_suspend_tracks) {
        const bool has_launched_midi = slice.slot && slice.slot->clip.is_midi;
        const bool has_launched_audio = slice.slot && !slice.slot->clip.is_midi;
        const bool idle = (!notes || notes->empty()) && !has_launched_midi && !slice.has_clips && !has_launched_audio &&
                          live_count == 0 && (!lanes || lanes->empty());
        if (idle) {
            const std::uint32_t count = state.idle_blocks.fetch_add(1, std::memory_order_relaxed) + 1;
            if (count > kIdleBlocksBeforeSuspend) {
                skip_track(block, state);
                return;
            }
        } else {
            state.idle_blocks.store(0, std::memory_order_relaxed);
        }
    }
    static const std::vector<PianoRollNote> kNoNotes;
    TrackBlock work{block, slice, scratch, notes ? *notes : kNoNotes, lanes ? lanes.get() : nullptr, std::nullopt};
    work.run();
}

}  // namespace velmora
