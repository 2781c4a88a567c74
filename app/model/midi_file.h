#pragma once
// Conversion between note lists and Standard MIDI Files: export of one note
// list as a one-track file, import of a file per track (the Import MIDI
// command) or per channel (the MIDI files of a project folder).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/core/result.h"
#include "app/model/smf.h"
#include "app/model/piano_roll_note.h"

namespace velmora {

// One controller 65 (portamento switch) message of a track.
struct MidiControllerPoint {
    float beat = 0.0f;
    float value = 0.0f;  // controller value / 127, clamped to 0..1
    std::uint8_t controller = 65;
};

struct ImportedMidiTrack {
    std::uint64_t track_index = 0;  // position among the file's track chunks, dropped tracks included
    std::vector<PianoRollNote> notes;  // in the order they were closed
    std::vector<MidiControllerPoint> controller_points;  // in file order
    std::optional<std::uint8_t> program;  // last Program Change of the track
    bool is_drum = false;  // any channel message on channel index 9
};

struct MidiChannelNotes {
    std::uint8_t channel = 0;  // 0..15
    std::vector<PianoRollNote> notes;  // first track's notes in closing order, then the second's, ...
    std::optional<std::uint8_t> program;  // last Program Change on this channel in the whole file
};

// ticks / ticks_per_beat in 32-bit float. ticks_per_beat must not be 0
// (parse_smf never yields a division of 0).
float ticks_to_beats(std::uint64_t ticks, std::uint16_t ticks_per_beat);

// A note from tick positions; the length is at least a quarter beat so that
// very short notes stay visible and playable.
PianoRollNote note_from_ticks(std::uint64_t start_tick, std::uint64_t duration_ticks, std::uint8_t midi_note,
                              std::uint8_t velocity, std::uint16_t ticks_per_beat);

// The notes as the bytes of a format 0 file with one track on channel index
// 0; fails when they cannot be encoded (a gap between events beyond the
// largest delta time).
Result<std::vector<std::uint8_t>> midi_file_bytes(const std::vector<PianoRollNote>& notes,
                                                  std::uint16_t ticks_per_quarter);

// Writes midi_file_bytes of the notes, replacing any existing file. Nothing
// is written when the notes cannot be encoded.
Result<void> export_midi_file(const std::filesystem::path& path, const std::vector<PianoRollNote>& notes,
                              std::uint16_t ticks_per_quarter);

// One record per track that holds at least one note.
Result<std::vector<ImportedMidiTrack>> import_midi_tracks(const std::filesystem::path& path);

// One record per channel that holds at least one note, sorted by channel.
Result<std::vector<MidiChannelNotes>> import_midi_channels(const std::filesystem::path& path);

// The in-memory halves of the two imports, for callers that already hold a
// parsed file.
std::vector<ImportedMidiTrack> midi_tracks_from_smf(const SmfFile& file);
std::vector<MidiChannelNotes> midi_channels_from_smf(const SmfFile& file);

}  // namespace velmora
