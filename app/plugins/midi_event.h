#pragma once
// The one timed MIDI message of the engine: a block's events travel as an
// ordered list, in the order they were made.

#include <cstddef>
#include <cstdint>

namespace velmora {

// Room that every list of one block's events keeps, in the mix and in the
// plug-in hosts, so that no block has to grow one: the resets of a playback
// start alone are 2080 events (all sound off, all notes off and a note-off
// for every key, on each of the 16 channels).
inline constexpr std::size_t kBlockEventRoom = 2560;

struct MidiEvent {
    enum class Kind : std::uint8_t { NoteOn, NoteOff, ControlChange };

    Kind kind = Kind::NoteOn;
    std::uint8_t channel = 0;
    std::uint8_t key = 0;       // the controller number of a control change
    std::uint8_t velocity = 0;  // the value of a control change
    std::uint32_t sample_offset = 0;  // frames from the block's first frame; 0 for control changes

    std::uint8_t controller() const { return key; }
    std::uint8_t value() const { return velocity; }

    bool operator==(const MidiEvent&) const = default;
};

constexpr MidiEvent midi_note_on_at(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity,
                                    std::uint32_t sample_offset) {
    return {MidiEvent::Kind::NoteOn, channel, key, velocity, sample_offset};
}
constexpr MidiEvent midi_note_off_at(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity,
                                     std::uint32_t sample_offset) {
    return {MidiEvent::Kind::NoteOff, channel, key, velocity, sample_offset};
}
constexpr MidiEvent midi_control_change(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
    return {MidiEvent::Kind::ControlChange, channel, controller, value, 0};
}
constexpr MidiEvent midi_note_on(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
    return midi_note_on_at(channel, key, velocity, 0);
}
constexpr MidiEvent midi_note_off(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) {
    return midi_note_off_at(channel, key, velocity, 0);
}

}  // namespace velmora
