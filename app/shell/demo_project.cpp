#include "app/shell/demo_project.h"

#include <array>
#include <string>
#include <tuple>

#include "app/model/track_labels.h"
#include "app/project/midi_import.h"

namespace velmora {

std::vector<PianoRollNote> demo_melody() {
    // (start beat, length, key)
    static constexpr std::array<std::tuple<float, float, std::uint8_t>, 30> kNotes{{
        {0, 2, 62},  {2, 2, 65},  {4, 2, 69},  {6, 2, 72},  {8, 2, 74},  {10, 2, 72}, {12, 2, 69}, {14, 2, 65},
        {16, 2, 67}, {18, 2, 70}, {20, 2, 69}, {22, 2, 65}, {24, 2, 64}, {26, 2, 65}, {28, 4, 62}, {32, 2, 62},
        {34, 2, 65}, {36, 2, 69}, {38, 2, 74}, {40, 2, 72}, {42, 2, 70}, {44, 2, 69}, {46, 2, 67}, {48, 2, 65},
        {50, 2, 64}, {52, 2, 62}, {54, 2, 65}, {56, 2, 69}, {58, 2, 72}, {60, 4, 62},
    }};
    std::vector<PianoRollNote> notes;
    notes.reserve(kNotes.size());
    for (const auto& [start, length, key] : kNotes) notes.push_back(new_piano_roll_note(start, length, key, 100));
    return notes;
}

std::vector<Track> demo_tracks() {
    std::vector<Track> tracks;
    for (std::size_t i = 0; i < std::size(kStockInstruments); ++i) {
        const std::string name(kStockInstruments[i]);
        const float length = i == 0 ? 64.0f : 8.0f;
        Clip clip = new_midi_clip(i + 1, i, 0.0f, length, name, i == 0 ? demo_melody() : std::vector<PianoRollNote>{});

        Track track;
        track.name = name;
        track.level = 0.8f;
        track.instrument_path = "synths/" + name + "/" + name + ".vst3";
        track.instrument_params = params_named(default_param_lane_names());
        track.clips.push_back(std::move(clip));
        tracks.push_back(std::move(track));
    }
    return tracks;
}

ProjectState demo_project_state() {
    ProjectState project;
    project.name = "Velmora Demo";
    project.tracks = demo_tracks();
    return project;
}

}  // namespace velmora
