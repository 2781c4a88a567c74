/*
 * Turns the tracks read from a MIDI file into project tracks, following the choices held in a
 * MidiImportDialogState. new_midi_import_state fills in the starting choices, and
 * build_imported_tracks later walks the same track list, pairing it by index with the include and
 * patch flags. Each chosen track gets one clip, shifted by a common offset, and an instrument path
 * from the caller's finder. Names the finder could not resolve travel back in the result, ready
 * for midi_import_status. The functions work only on their arguments and keep no state between
 * calls.
 */
#include "app/project/midi_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/model/clip_ids.h"
#include "app/model/track_labels.h"
#include "app/core/text.h"
#include "app/plugins/plugin_paths.h"
#include "app/project/project_repairs.h"

namespace velmora {

namespace {

constexpr float kMinimumImportedClipBeats = 1.0f;
constexpr float kImportedTrackLevel = 0.8f;
constexpr std::uint8_t kPortamentoController = 65;


// A missing flag (a list shorter than the track list) counts as ticked.
bool flag_or_true(const std::vector<bool>& flags, std::size_t index) {
    return index >= flags.size() || flags[index];
}

float notes_end(const std::vector<PianoRollNote>& notes) {
    // Starting from the minimum gives short or empty note lists a clip of one beat. Notes ending
    // at beats 3 and 7.5 give 7.5.
    float end = kMinimumImportedClipBeats;
    for (const PianoRollNote& note : notes) end = std::fmax(end, note.start_beats + note.length_beats);
    return end;
}

// Gives no lane at all when the track has no point of this controller, so callers never add an
// empty one. Points of other controllers are dropped.
std::optional<MidiCcLane> portamento_lane(const ImportedMidiTrack& track, float offset) {
    std::vector<AutomationPoint> points;
    for (const MidiControllerPoint& point : track.controller_points) {
        if (point.controller != kPortamentoController) continue;
        points.push_back(AutomationPoint{point.beat + offset, point.value});
    }
    if (points.empty()) return std::nullopt;
    // The sort is stable so that points on the same beat keep their file order, and the value that
    // came last still comes last.
    std::stable_sort(points.begin(), points.end(),
                     [](const AutomationPoint& a, const AutomationPoint& b) { return a.beat < b.beat; });
    return MidiCcLane{kPortamentoController, std::move(points)};
}

Clip imported_clip(const ImportedMidiTrack& source, std::uint64_t id, std::size_t track_index, float offset) {
    // The length comes from the file positions, before the notes move.
    const float length = notes_end(source.notes);
    // The notes are copied because the dialog state is const and keeps the file's own positions.
    // With an offset of 16, a note at beat 2 moves to 18, and the clip itself starts at 16.
    std::vector<PianoRollNote> notes = source.notes;
    if (offset > 0.0f) {
        for (PianoRollNote& note : notes) note.start_beats += offset;
    }
    return new_midi_clip(id, track_index, offset, length, "Track " + std::to_string(source.track_index + 1),
                         std::move(notes));
}

}  // namespace

MidiImportDialogState new_midi_import_state(std::string path, std::vector<ImportedMidiTrack> tracks,
                                            std::optional<float> append_at_beat) {
    MidiImportDialogState state;
    state.path = std::move(path);
    state.include.assign(tracks.size(), true);
    // The flags are taken from the tracks before the list is moved into the state below;
    // afterwards `tracks` must not be relied on.
    for (const ImportedMidiTrack& track : tracks) state.use_patch.push_back(track.program.has_value());
    state.tracks = std::move(tracks);
    state.append_at_beat = append_at_beat;
    return state;
}

std::string imported_track_label(const ImportedMidiTrack& track) {
    if (!track.program) return "Track " + std::to_string(track.track_index + 1);
    // Only a drum program can lack a name here, and it then gets a general label. The number shown
    // for a track without a program is its index in the file plus one.
    if (track.is_drum) return std::string(drum_kit_name(*track.program).value_or("Drum Kit"));
    return std::string(gm_program_name(*track.program));
}

float midi_import_offset(std::optional<float> append_at_beat) {
    // NaN has to be caught first: std::max compares with less-than, which is false for NaN, and
    // would hand the NaN back as the offset.
    if (!append_at_beat || std::isnan(*append_at_beat)) return 0.0f;
    return std::max(*append_at_beat, 0.0f);
}

std::optional<std::string> find_vst3_by_name(const std::vector<PluginEntry>& plugins, std::string_view name) {
    const std::string needle = ascii_lower(name);
    for (const PluginEntry& entry : plugins) {
        if (entry.format != PluginFormat::Vst3) continue;
        // This is a substring search in list order, so a short name can match a longer one, and an
        // empty name matches the first VST3 entry.
        if (ascii_lower(entry.name).find(needle) != std::string::npos) return entry.path;
    }
    return std::nullopt;
}

BuiltMidiImport build_imported_tracks(const MidiImportDialogState& state, std::size_t first_track_index,
                                      std::uint64_t first_clip_id, const InstrumentFinder& find_instrument) {
    BuiltMidiImport built;
    const float offset = midi_import_offset(state.append_at_beat);
    std::uint64_t next_id = first_clip_id;
    for (std::size_t i = 0; i < state.tracks.size(); ++i) {
        const ImportedMidiTrack& source = state.tracks[i];
        // A skipped track uses up neither a clip id nor a track position.
        if (!flag_or_true(state.include, i) || source.notes.empty()) continue;

        const std::string& instrument_name = source.is_drum ? state.drum_instrument : state.instrument;
        std::optional<std::string> instrument_path;
        if (instrument_name != kNoInstrument) {
            instrument_path = find_instrument(instrument_name);
            // A name that is not found does not stop the import: the track is built without an
            // instrument. The set keeps one entry however many tracks asked for that name.
            if (!instrument_path) built.missing_instruments.insert(instrument_name);
        }

        // Counting the tracks built so far, not `i`, leaves no gaps. With a first index of 3 and
        // file tracks 0 and 2 chosen, the new tracks take 3 and 4.
        const std::size_t track_index = first_track_index + built.tracks.size();
        Track track;
        track.name = imported_track_label(source);
        track.clips.push_back(imported_clip(source, take_clip_id(next_id), track_index, offset));
        track.level = kImportedTrackLevel;
        track.instrument_params = params_named(instrument_path ? default_param_lane_names() : default_cc_lane_names());
        track.instrument_path = std::move(instrument_path);
        if (state.import_portamento) {
            if (auto lane = portamento_lane(source, offset)) track.midi_cc_lanes.push_back(std::move(*lane));
        }
        // The patch flag governs only the stored program; the track's name comes from the file's
        // program either way.
        if (flag_or_true(state.use_patch, i)) track.midi_program = source.program;
        built.tracks.push_back(std::move(track));
    }
    return built;
}

std::string midi_import_status(bool appended, const std::set<std::string>& missing_instruments) {
    std::string status = "MIDI imported";
    if (appended) status += " (appended)";
    if (missing_instruments.empty()) return status;
    status += " (missing: ";
    bool first = true;
    for (const std::string& name : missing_instruments) {  // a std::set iterates in byte order
        if (!first) status += ", ";
        status += name;
        first = false;
    }
    status += ")";
    return status;
}

std::vector<std::size_t> tracks_for_gm_presets(const std::vector<Track>& tracks, std::size_t first_new_track) {
    std::vector<std::size_t> indexes;
    // A start at or past the end of the list gives an empty result.
    for (std::size_t i = first_new_track; i < tracks.size(); ++i) {
        if (tracks[i].instrument_path && tracks[i].midi_program) indexes.push_back(i);
    }
    return indexes;
}

}  // namespace velmora
