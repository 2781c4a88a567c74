#pragma once
// Byte-level Standard MIDI File: the chunk and event structure only, with no
// idea of notes. parse_smf takes bytes from outside (a file the user picked),
// so it validates every length before it reads and reports faults as text;
// encode_smf refuses anything it could not write as a valid file.

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "app/core/result.h"

namespace velmora {

// The largest delta time (and meta/sysex length) a 4-byte variable-length
// number can hold.
inline constexpr std::uint32_t smf_max_variable_length = 0x0FFFFFFF;

struct SmfMetricalDivision {
    std::uint16_t ticks_per_quarter = 480;  // 1..0x7FFF
    bool operator==(const SmfMetricalDivision&) const = default;
};

struct SmfTimecodeDivision {
    std::uint8_t frames_per_second = 25;  // 24, 25, 29 (drop frame) or 30 in valid files
    std::uint8_t ticks_per_frame = 40;
    bool operator==(const SmfTimecodeDivision&) const = default;
};

using SmfDivision = std::variant<SmfMetricalDivision, SmfTimecodeDivision>;

// The high nibble of a channel message's status byte.
enum class SmfMessageKind : std::uint8_t {
    NoteOff = 0x8,
    NoteOn = 0x9,
    PolyAftertouch = 0xA,
    ControlChange = 0xB,
    ProgramChange = 0xC,
    ChannelAftertouch = 0xD,
    PitchBend = 0xE,
};

struct SmfChannelMessage {
    SmfMessageKind kind = SmfMessageKind::NoteOn;
    std::uint8_t channel = 0;  // 0..15
    std::uint8_t data1 = 0;    // 0..127: key, controller, program, ...
    std::uint8_t data2 = 0;    // 0..127; always 0 for Program Change and Channel Aftertouch
    bool operator==(const SmfChannelMessage&) const = default;
};

inline constexpr std::uint8_t smf_meta_end_of_track = 0x2F;

struct SmfMetaEvent {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const SmfMetaEvent&) const = default;
};

// A system-exclusive event: status 0xF0 (a message start) or 0xF7 (an escape
// or continuation); data is the bytes after the length, as stored.
struct SmfSysexEvent {
    std::uint8_t status = 0xF0;
    std::vector<std::uint8_t> data;
    bool operator==(const SmfSysexEvent&) const = default;
};

struct SmfEvent {
    std::uint32_t delta_ticks = 0;
    std::variant<SmfChannelMessage, SmfMetaEvent, SmfSysexEvent> body;
    bool operator==(const SmfEvent&) const = default;
};

// A track's events up to and including End of Track (when the chunk has one).
struct SmfTrack {
    std::vector<SmfEvent> events;
    bool operator==(const SmfTrack&) const = default;
};

struct SmfFile {
    std::uint16_t format = 0;  // 0, 1 or 2
    SmfDivision division = SmfMetricalDivision{};
    std::vector<SmfTrack> tracks;
    bool operator==(const SmfFile&) const = default;
};

// Reads running status, skips chunks of unknown type and extra header bytes.
// Fails (with a description of the fault) on a missing header, a division of
// 0, lengths past the end of the data, variable-length numbers longer than
// 4 bytes, truncated events and stray status or data bytes.
Result<SmfFile> parse_smf(std::span<const std::uint8_t> bytes);

// Writes every channel message with its own status byte (no running status)
// and the events exactly as given; End of Track is the caller's to include.
Result<std::vector<std::uint8_t>> encode_smf(const SmfFile& file);

}  // namespace velmora
