#pragma once
// The choices of the Import MIDI window for one file, the labels of the
// file's tracks, and the pure steps of turning the chosen tracks into
// project tracks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/plugin_entry.h"
#include "app/model/track.h"
#include "app/model/midi_file.h"

namespace velmora {

struct MidiImportDialogState {
    std::string path;
    std::vector<ImportedMidiTrack> tracks;  // the file's tracks that hold notes
    std::vector<bool> include;              // one per track
    std::vector<bool> use_patch;            // one per track; only tracks with a program
    std::string instrument = "RippleSynth";
    std::string drum_instrument = "Ambersynth";
    std::optional<float> append_at_beat;    // none: replace the project's tracks
    bool import_portamento = true;
};

// Names a chooser offers; "None" means no instrument.
inline constexpr std::string_view kNoInstrument = "None";
inline constexpr std::string_view kInstrumentChoices[] = {"None", "PulseSynth", "RippleSynth", "VelvetSynth",
                                                          "GlassSynth", "CobaltSynth"};
inline constexpr std::string_view kPercussionChoices[] = {"None", "Ambersynth", "MossSynth"};
inline constexpr std::string_view kStockInstruments[] = {"RippleSynth", "AmberSynth",  "VelvetSynth",
                                                         "CobaltSynth", "GlassSynth", "PulseSynth"};

// Every track included; "Use patch" ticked exactly for tracks with a program.
MidiImportDialogState new_midi_import_state(std::string path, std::vector<ImportedMidiTrack> tracks,
                                            std::optional<float> append_at_beat);

// The row label and the name of the new track: the drum kit or General MIDI
// name of the track's program, else "Track n".
std::string imported_track_label(const ImportedMidiTrack& track);

// Where appended clips start: the drop beat, but never before 0 (a beat that
// is not a number counts as 0). Replacing imports start at 0.
float midi_import_offset(std::optional<float> append_at_beat);

// The path of the first VST3 entry whose name contains `name`, ignoring the
// case of ASCII letters. CLAP plug-ins and the built-in sampler never match.
std::optional<std::string> find_vst3_by_name(const std::vector<PluginEntry>& plugins, std::string_view name);

// Looks up an instrument path by the name chosen in the window.
using InstrumentFinder = std::function<std::optional<std::string>(std::string_view name)>;

struct BuiltMidiImport {
    std::vector<Track> tracks;
    std::set<std::string> missing_instruments;  // chosen names that were not installed
};

// The project tracks for the included file tracks: one MIDI clip each, with
// ids counting up from `first_clip_id`; `first_track_index` is the position
// the first new track will take in the project.
BuiltMidiImport build_imported_tracks(const MidiImportDialogState& state, std::size_t first_track_index,
                                      std::uint64_t first_clip_id, const InstrumentFinder& find_instrument);

// "MIDI imported", with " (appended)" and " (missing: a, b)" as they apply.
std::string midi_import_status(bool appended, const std::set<std::string>& missing_instruments);

// The tracks that get the General MIDI preset of their program after an
// import: those from `first_new_track` on that have both an instrument and a
// program. Tracks that were already in the project keep the sound the user
// gave them.
std::vector<std::size_t> tracks_for_gm_presets(const std::vector<Track>& tracks, std::size_t first_new_track);

}  // namespace velmora
