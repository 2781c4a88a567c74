// Feeds arbitrary bytes to the MIDI file parser. Beyond crashes and memory
// faults it checks two properties: every file that parses also converts to
// notes, and it encodes back to bytes that parse to the same file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/model/midi_file.h"
#include "app/model/smf.h"
#include "fuzz/fuzz_harness.h"

namespace {

using velmora::fuzzing::check;

void check_notes(const std::vector<velmora::PianoRollNote>& notes) {
    for (const velmora::PianoRollNote& note : notes) {
        check(note.start_beats >= 0.0f && note.length_beats >= 0.25f);
        check(note.midi_note <= 127 && note.velocity >= 1 && note.velocity <= 127);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto file = velmora::parse_smf(std::span<const std::uint8_t>(data, size));
    if (!file) {
        check(!file.error().empty());
        return 0;
    }

    auto tracks = velmora::midi_tracks_from_smf(*file);
    check(tracks.size() <= file->tracks.size());
    for (const auto& track : tracks) {
        check(!track.notes.empty() && track.track_index < file->tracks.size());
        check_notes(track.notes);
    }
    auto channels = velmora::midi_channels_from_smf(*file);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        check(channels[i].channel <= 15 && (i == 0 || channels[i - 1].channel < channels[i].channel));
        check_notes(channels[i].notes);
    }

    auto bytes = velmora::encode_smf(*file);
    if (!bytes) {
        // The only thing a parsed file may hold that cannot be written back.
        check(file->tracks.size() > 0xFFFF);
        return 0;
    }
    auto again = velmora::parse_smf(*bytes);
    check(again.ok() && *again == *file);
    return 0;
}
