#pragma once
// What a key played live does on the engine side, whoever plays it (a MIDI
// keyboard, the piano roll's keyboard column): the output's audition tone
// follows the key, and the key's events go to a track's instrument through
// its live input queue, which the mix drains at its next block.

#include <cstdint>

#include "app/mix/engine_handles.h"
#include "app/mix/track_runtime.h"
#include "app/plugins/midi_event.h"

namespace velmora {

// Equal temperament with key 69 at 440 Hz.
float test_tone_frequency(std::uint8_t key);

// The frequency is stored before the flag, so the output never starts the
// tone at the previous key's pitch.
void sound_test_tone(EngineHandles& engine, std::uint8_t key);
void silence_test_tone(EngineHandles& engine);

// Appends the event under the queue's lock (blocking; the audio side only
// tries it). A queue already holding its reserved room takes nothing more:
// no stream drains it, and the lists the output copies it into must not grow.
void queue_live_midi_event(TrackEngineState& track, const MidiEvent& event);

}  // namespace velmora
