#pragma once
// The keyboard column: which key the pointer is on, how loud it plays, and
// what pressing, sweeping and releasing the keys sounds and silences. Pure
// functions, so the rules are checked without sound.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/piano_roll/piano_roll_frame.h"

namespace velmora {

bool is_black_key(int note);

// The key whose rectangle (the key column's width, the note's row, edges
// included) holds the pointer; the highest such key when rows touch. None
// outside the key column.
std::optional<KeyUnderPointer> key_under_pointer(const PianoGrid& grid, const CanvasRect& keys,
                                                 std::optional<CanvasPoint> pointer);

struct AuditionEvent {
    bool note_on = false;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;  // for a note-on
    bool operator==(const AuditionEvent&) const = default;
};

struct KeyAuditionStep {
    // In the order they are to be sent.
    std::vector<AuditionEvent> events;
    // The key sounding afterwards.
    std::optional<std::uint8_t> sounding;
};

// One frame of the keyboard: with the primary button held the key under the
// pointer sounds, one key at a time; releasing any button silences it. Ctrl
// turns a press into a selection instead of a sound.
KeyAuditionStep plan_key_audition(std::optional<std::uint8_t> sounding, std::optional<KeyUnderPointer> key,
                                  const PianoRollInput& input);

}  // namespace velmora
