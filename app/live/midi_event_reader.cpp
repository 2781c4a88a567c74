/*
 * Filters a stream of MIDI events one at a time, remembering between calls only whether a
 * system-exclusive message is still open. The caller passes the same reader for every event of a
 * stream, in order of arrival.
 */
#include "app/live/midi_event_reader.h"

namespace velmora {

namespace {

constexpr std::uint8_t kStatusBit = 0x80;
constexpr std::uint8_t kSystemExclusive = 0xF0;
constexpr std::uint8_t kTimeCodeQuarterFrame = 0xF1;
constexpr std::uint8_t kEndOfExclusive = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;
constexpr std::uint8_t kTimingClock = 0xF8;
constexpr std::uint8_t kActiveSensing = 0xFE;

}  // namespace

std::optional<std::span<const std::uint8_t>> read_midi_event(MidiEventReader& reader,
                                                              std::span<const std::uint8_t> event) {
    if (event.empty()) return std::nullopt;
    const std::uint8_t first = event.front();
    // Real-time messages may come in the middle of anything and change nothing.
    if (first >= kFirstRealTime) {
        if (first == kTimingClock || first == kActiveSensing) return std::nullopt;
        return event;
    }
    // For example, F0 7E opens a message, 01 02 continues it and 03 F7 closes it; all three are
    // left out.
    const bool continues = (first & kStatusBit) == 0 || first == kEndOfExclusive;
    if (reader.in_system_exclusive && continues) {
        reader.in_system_exclusive = event.back() != kEndOfExclusive;
        return std::nullopt;
    }
    // Reached by any other status byte, such as a note-on, which abandons the open message and is
    // then judged on its own.
    reader.in_system_exclusive = false;
    if (first == kSystemExclusive) {
        reader.in_system_exclusive = event.back() != kEndOfExclusive;
        return std::nullopt;
    }
    if (first == kTimeCodeQuarterFrame) return std::nullopt;
    return event;
}

}  // namespace velmora
