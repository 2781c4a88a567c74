/*
 * Decodes a three-byte MIDI message and applies it to the target track, the test tone, a pending
 * learn request and the running recording. The entry function validates the bytes, filters by
 * channel and looks up the target track, then hands over to one helper for key down, key up or
 * controller. A key press leaves its start in the recording state and the matching release turns
 * it into a note. The target may be null, so each helper checks it before use.
 */
#include "app/live/midi_input.h"

#include <algorithm>
#include <cmath>

#include "app/live/sample_position.h"
#include "app/mix/live_key_input.h"

namespace velmora {

namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kStatusBit = 0x80;

float current_beat(const MidiInputContext& context) {
    const EngineHandles& engine = *context.engine;
    return playhead_samples_to_beats(engine.playhead_samples.load(std::memory_order_relaxed), context.sample_rate,
                                     engine.tempo());
}

void key_down(const MidiInputContext& context, TrackEngineState* target, std::uint8_t channel, std::uint8_t key,
              std::uint8_t velocity) {
    EngineHandles& engine = *context.engine;
    // The test tone and the recording go ahead even without a target track; only the queued event
    // needs one.
    sound_test_tone(engine, key);
    if (target) queue_live_midi_event(*target, midi_note_on(channel, key, velocity));
    auto recording = engine.recording_state.lock();
    if (recording->active && recording->record_midi) {
        // Starts are stored by key number alone, so a second press of the same key before its
        // release replaces the first start and velocity.
        recording->note_starts[key] = HeldKeyStart{current_beat(context), velocity};
    }
}

void key_up(const MidiInputContext& context, TrackEngineState* target, std::uint8_t channel, std::uint8_t key,
            std::uint8_t velocity) {
    EngineHandles& engine = *context.engine;
    silence_test_tone(engine);
    if (target) queue_live_midi_event(*target, midi_note_off(channel, key, velocity));
    auto recording = engine.recording_state.lock();
    if (!recording->active || !recording->record_midi) return;
    const auto held = recording->note_starts.find(key);
    // A release without a stored start, such as a key already down when recording began, records
    // nothing.
    if (held == recording->note_starts.end()) return;
    const HeldKeyStart start = held->second;
    recording->note_starts.erase(held);
    // The playhead can be behind the start when the key comes up, for instance after a jump back:
    // a start at beat 7.5 and a release at 4.25 give -3.25, which the minimum length replaces.
    const float length = std::max(current_beat(context) - start.beat, kMinRecordedNoteBeats);
    // The note keeps the velocity of the press; the release velocity stands in only when the
    // stored one is 0.
    recording->notes.push_back(
        new_piano_roll_note(start.beat, length, key, start.velocity != 0 ? start.velocity : velocity));
}

// True when the controller completed a pending learn request and goes no further.
bool complete_learn_request(const MidiInputContext& context, TrackEngineState* target, std::size_t target_index,
                            std::uint8_t channel, std::uint8_t controller) {
    // This lock is held until the request is reset, so two connections cannot both complete the
    // same request.
    auto request = context.engine->midi_learn_request.lock();
    if (!*request || (*request)->track != target_index) return false;
    // Learning a controller again on the same channel replaces its earlier parameter.
    if (target) target->cc_param_map.lock()->insert_or_assign({channel, controller}, (*request)->param_id);
    request->reset();
    return true;
}

void controller_moved(const MidiInputContext& context, std::size_t target_index, TrackEngineState* target,
                      std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
    // Checked first, so the move that completes a learn is neither queued for the instrument nor
    // recorded as automation.
    if (complete_learn_request(context, target, target_index, channel, controller)) return;
    if (!target) return;
    queue_live_midi_event(*target, midi_control_change(channel, controller, value));
    // Stays locked to the end because mapped points into this map and its parameter id is read
    // when the point is recorded.
    auto learned = target->cc_param_map.lock();
    const auto mapped = learned->find({channel, controller});
    if (mapped == learned->end()) return;
    auto recording = context.engine->recording_state.lock();
    if (!recording->active || !recording->record_automation) return;
    // Controller values 0..127 are scaled to 0..1, so 127 gives 1.0 and 64 about 0.504.
    recording->automation_points.push_back(RecordedAutomationPoint{
        AutomationTarget::instrument(), mapped->second, current_beat(context),
        std::clamp(static_cast<float>(value) / 127.0f, 0.0f, 1.0f)});
}

}  // namespace

MidiInputContext new_midi_input_context(std::shared_ptr<EngineHandles> engine, std::uint32_t sample_rate,
                                        std::uint8_t channel_filter) {
    MidiInputContext context;
    context.engine = std::move(engine);
    // A rate of 0 is raised to 1 to keep the context's lower bound.
    context.sample_rate = static_cast<float>(std::max<std::uint32_t>(sample_rate, 1));
    context.channel_filter = channel_filter;
    return context;
}

void on_midi_input(double /*timestamp*/, std::span<const std::uint8_t> message, const MidiInputContext& context) {
    if (message.size() < 3) return;
    const std::uint8_t status = message[0];
    const std::uint8_t first = message[1];
    const std::uint8_t second = message[2];
    if ((first & kStatusBit) != 0 || (second & kStatusBit) != 0) return;
    const std::uint8_t kind = status & 0xF0;
    const std::uint8_t channel = status & 0x0F;
    // The status byte counts channels from 0 and the filter from 1: status 0x93 is channel 3 and
    // passes a filter of 4.
    if (context.channel_filter != 0 && channel + 1 != context.channel_filter) return;

    const std::size_t target_index = context.engine->midi_target_track.load(std::memory_order_relaxed);
    // This handle must live as long as target is used, since target is a bare pointer into the
    // list's track state. A missing list or an index past its end gives a null target.
    const LiveTrackListHandle tracks = context.engine->live_tracks.get();
    TrackEngineState* target =
        tracks && target_index < tracks->tracks.size() ? tracks->tracks[target_index].state.get() : nullptr;

    // A note-on with velocity 0 counts as a release, so it falls through to the next branch. Kinds
    // without a branch, such as pitch bend, are ignored.
    if (kind == kNoteOn && second > 0) {
        key_down(context, target, channel, first, second);
    } else if (kind == kNoteOff || kind == kNoteOn) {
        key_up(context, target, channel, first, second);
    } else if (kind == kControlChange) {
        controller_moved(context, target_index, target, channel, first, second);
    }
}

// Also releases the keys noted as held, while the queue is still locked. Each runtime must have a
// state, as it is used unchecked.
void clear_live_midi_queues(const std::vector<TrackRuntime>& runtimes) {
    for (const TrackRuntime& runtime : runtimes) {
        auto queue = runtime.state->live_midi.lock();
        queue->clear();
        runtime.state->held_live_keys.release_all();
    }
}

}  // namespace velmora
