/*
 * Turns the kit table into a complete project held in memory. Control runs from demo_project_state
 * through demo_tracks, which makes one track per kit and asks demo_kit_state for its sampler
 * settings. Sample files are named by path here and not opened, so building the project succeeds
 * even when they are absent.
 */
#include "app/shell/demo_project.h"

#include <array>
#include <string>
#include <system_error>
#include <tuple>

#include "app/model/plugin_path_kinds.h"
#include "app/model/track_labels.h"
#include "app/project/midi_import.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The sizes are compared first, so the loop cannot index past the shorter list. Names must match
// position by position: the same names in another order stop the build.
constexpr bool kits_follow_the_stock_names() {
    if (std::size(kStockInstruments) != kDemoKits.size()) return false;
    for (std::size_t i = 0; i < kDemoKits.size(); ++i) {
        if (kDemoKits[i].name != kStockInstruments[i]) return false;
    }
    return true;
}
static_assert(kits_follow_the_stock_names(), "one kit per demo track, in track order");

}  // namespace

fs::path demo_sample_kits_folder() {
    const fs::path kits = fs::path("assets") / "sample_kits";
    std::error_code error;
    // The error_code overload reports a failure through `error` instead of throwing.
    const fs::path root = fs::current_path(error);
    // Without a readable working directory the relative form is all there is.
    return error ? kits : root / kits;
}

QuillSynthState demo_kit_state(const DemoKit& kit, const fs::path& kits_folder) {
    // The sampler gives each side half of a centred sample; the kits make
    // that up, so a note sounds about as loud as the sample itself.
    constexpr float kKitGain = 2.0f;
    const fs::path folder = kits_folder / kit.name;
    QuillSynthState state;
    state.gain = kKitGain;
    state.folder = folder.string();
    // Table order is kept because it matters to a kit played in sequence: AmberSynth's notes step
    // through kick, hat, snare and open hat.
    for (const DemoKitSample& file : kit.samples) {
        QuillSynthSample sample;
        sample.path = (folder / file.file_name).string();
        sample.name = std::string(file.file_name);
        sample.root_note = file.root_note;
        state.samples.push_back(std::move(sample));
    }
    state.mode = kit.mode;
    state.attack = kit.attack;
    state.decay = kit.decay;
    state.sustain = kit.sustain;
    state.release = kit.release;
    return state;
}

// The notes follow one another without gaps or overlaps: the one at beat 28 lasts 4 beats and the
// next starts at 32. The last starts at 60 and ends at 64.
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

std::vector<Track> demo_tracks(const fs::path& kits_folder) {
    std::vector<Track> tracks;
    for (std::size_t i = 0; i < kDemoKits.size(); ++i) {
        const std::string name(kDemoKits[i].name);
        // The first clip's 64 beats match the melody's end (60 + 4), so a longer melody needs a
        // longer clip here too.
        const float length = i == 0 ? 64.0f : 8.0f;
        // The first argument counts from 1 and differs for every clip; the second is the index the
        // track gets in `tracks`, as one track is appended per pass.
        Clip clip = new_midi_clip(i + 1, i, 0.0f, length, name, i == 0 ? demo_melody() : std::vector<PianoRollNote>{});

        Track track;
        track.name = name;
        track.level = 0.8f;
        track.instrument_path = std::string(kQuillSynthPath);
        track.instrument_params = params_named(default_param_lane_names());
        track.quillsynth = demo_kit_state(kDemoKits[i], kits_folder);
        track.clips.push_back(std::move(clip));
        tracks.push_back(std::move(track));
    }
    return tracks;
}

ProjectState demo_project_state(const fs::path& kits_folder) {
    // Fields not set here, the tempo among them, keep the defaults of ProjectState.
    ProjectState project;
    project.name = "Velmora Demo";
    project.tracks = demo_tracks(kits_folder);
    return project;
}

}  // namespace velmora
