/*
 * Builds a note from its timing, pitch and velocity, and sets pan, cutoff and resonance to the
 * same neutral values the struct starts with.
 */
#include "app/model/piano_roll_note.h"

namespace velmora {

PianoRollNote new_piano_roll_note(float start_beats, float length_beats, std::uint8_t midi_note,
                                  std::uint8_t velocity) {
    PianoRollNote note;
    note.start_beats = start_beats;
    note.length_beats = length_beats;
    note.midi_note = midi_note;
    note.velocity = velocity;
    note.pan = 0.0f;
    note.cutoff = 0.5f;
    note.resonance = 0.0f;
    return note;
}

}  // namespace velmora
