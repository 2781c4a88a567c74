#pragma once
// Turns the raw events of a MIDI stream (one JACK MIDI event each) into the
// messages the handler gets: the system-exclusive messages, timing clock,
// MIDI time code quarter frames and active sensing are left out, as the ALSA
// sequencer's input leaves them out; every other event goes on as it came,
// even a malformed one (the handler judges its bytes).
//
// A system-exclusive message may span events: events that begin with a data
// byte continue it until one ends with its end byte (0xF7). A status byte
// other than a real-time one ends it too, so a message that never ends
// cannot swallow the keys played after it.
//
// Runs on the real-time thread: no allocation, no lock.

#include <cstdint>
#include <optional>
#include <span>

namespace velmora {

struct MidiEventReader {
    bool in_system_exclusive = false;
};

// The event's message, or none when it is left out (an empty event too).
std::optional<std::span<const std::uint8_t>> read_midi_event(MidiEventReader& reader,
                                                              std::span<const std::uint8_t> event);

}  // namespace velmora
