#pragma once
// The one note type of the whole system: every MIDI note held anywhere
// (track and clip note lists, the engine, MIDI files) is a PianoRollNote.

#include <cstdint>

namespace velmora {

struct PianoRollNote {
    float start_beats = 0.0f;   // quarter notes; the holding list fixes the origin
    float length_beats = 0.0f;
    std::uint8_t midi_note = 0;
    std::uint8_t velocity = 100;
    float pan = 0.0f;           // -1 left .. 1 right
    float cutoff = 0.5f;        // normalised 0..1
    float resonance = 0.0f;     // normalised 0..1

    bool operator==(const PianoRollNote&) const = default;
};

// The only constructor of a note: it neither clamps nor checks.
PianoRollNote new_piano_roll_note(float start_beats, float length_beats, std::uint8_t midi_note,
                                  std::uint8_t velocity);

}  // namespace velmora
