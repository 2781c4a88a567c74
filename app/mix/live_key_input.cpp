/*
 * Sets the audition tone through atomics and hands live events to a track under its queue's lock.
 */
#include "app/mix/live_key_input.h"

#include <cmath>

namespace velmora {

float test_tone_frequency(std::uint8_t key) {
    // Twelve keys double the frequency: key 81 gives 880 Hz, key 57 gives 220 Hz.
    return 440.0f * std::exp2((static_cast<float>(key) - 69.0f) / 12.0f);
}

void sound_test_tone(EngineHandles& engine, std::uint8_t key) {
    engine.test_tone_freq.store(test_tone_frequency(key), std::memory_order_relaxed);
    engine.test_tone_on.store(true, std::memory_order_relaxed);
}

void silence_test_tone(EngineHandles& engine) { engine.test_tone_on.store(false, std::memory_order_relaxed); }

void queue_live_midi_event(TrackEngineState& track, const MidiEvent& event) {
    auto queue = track.live_midi.lock();
    if (queue->size() >= kLiveMidiRoom) return;
    queue->push_back(event);
    // Reached only for queued events, so a dropped note-on never counts as held.
    track.held_live_keys.note(event);
}

}  // namespace velmora
