// Writes the example project examples/demo/: its samples are synthesised
// here and the project is saved by the application's own project code, so
// the folder always has the layout the program writes.
//
//   APPDATA=$(mktemp -d) build/examples/velmora_make_demo examples/demo
//
// (a save records the folder in the recent projects of the settings file,
// which APPDATA keeps away from your own)

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "app/render/wav_writer.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/project_folder_save_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSampleRate = 22050;
constexpr float kBeats = 16.0f;

// One mono 16-bit file of `seconds`, sample n given by `at(t)`.
bool write_sample(const fs::path& path, float seconds, const std::function<float(float)>& at) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kSampleRate));
    for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = at(static_cast<float>(n) / kSampleRate);
    fs::create_directories(path.parent_path());
    auto writer = WavWriter::create(path, wav_output_format(kSampleRate, 1, WavBitDepth::Int16));
    if (!writer) return false;
    return writer->write(samples).ok() && writer->finish().ok();
}

float kick(float t) {
    // A falling sine: 120 Hz down to 45 Hz, with a fast decay.
    const float phase = 2.0f * std::numbers::pi_v<float> * (45.0f * t + 75.0f * (1.0f - std::exp(-t * 30.0f)) / 30.0f);
    return 0.9f * std::sin(phase) * std::exp(-t * 9.0f);
}

float hat(float t) {
    // Deterministic noise, differenced to keep only its top, decaying fast.
    static std::uint32_t state = 22222;
    static float previous = 0.0f;
    state = state * 1664525u + 1013904223u;
    const float noise = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    const float high = noise - previous;
    previous = noise;
    return 0.35f * high * std::exp(-t * 45.0f);
}

float pluck(float t) {
    // Middle C with a few decaying harmonics.
    float value = 0.0f;
    for (int h = 1; h <= 5; ++h) {
        value += std::sin(2.0f * std::numbers::pi_v<float> * 261.63f * h * t) * std::exp(-t * (2.5f + h)) / h;
    }
    return 0.5f * value;
}

float pad(float t) {
    // A soft C minor chord that breathes once per two seconds, so it loops.
    const float freqs[] = {130.81f, 155.56f, 196.0f};
    float value = 0.0f;
    for (float f : freqs) value += std::sin(2.0f * std::numbers::pi_v<float> * f * t);
    return 0.12f * value * (0.8f + 0.2f * std::sin(std::numbers::pi_v<float> * t));
}

Track sampler_track(const std::string& name, const std::string& sample, std::uint8_t root, float level) {
    Track track;
    track.name = name;
    track.level = level;
    track.instrument_path = "native:quillsynth";
    QuillSynthState state = default_quillsynth_state();
    state.mode = QuillSynthMode::Layer;
    state.reverb_mix = 0.0f;
    state.release = 0.1f;
    QuillSynthSample entry;
    entry.path = sample;
    entry.name = fs::path(sample).stem().string();
    entry.root_note = root;
    state.samples = {entry};
    track.quillsynth = state;
    return track;
}

Clip midi_clip(std::uint64_t id, std::uint64_t track, const std::string& name, std::vector<PianoRollNote> notes) {
    return new_midi_clip(id, track, 0.0f, kBeats, name, std::move(notes));
}

std::vector<Track> demo_tracks() {
    std::vector<PianoRollNote> kicks, hats, melody;
    for (int beat = 0; beat < static_cast<int>(kBeats); ++beat) {
        kicks.push_back(new_piano_roll_note(static_cast<float>(beat), 0.5f, 36, 110));
        hats.push_back(new_piano_roll_note(beat + 0.5f, 0.25f, 42, beat % 2 == 0 ? 90 : 70));
    }
    const std::uint8_t line[] = {60, 63, 67, 70, 67, 63, 65, 62, 60, 63, 67, 72, 70, 67, 65, 63};
    for (std::size_t i = 0; i < std::size(line); ++i) {
        melody.push_back(new_piano_roll_note(static_cast<float>(i), 0.9f, line[i], 96));
    }

    std::vector<Track> tracks;
    tracks.push_back(sampler_track("Kick", "samples/kick.wav", 36, 0.9f));
    tracks.back().clips = {midi_clip(1, 0, "Kick", kicks)};
    tracks.push_back(sampler_track("Hats", "samples/hat.wav", 42, 0.6f));
    tracks.back().clips = {midi_clip(2, 1, "Hats", hats)};
    tracks.push_back(sampler_track("Lead", "samples/pluck.wav", 60, 0.7f));
    tracks.back().clips = {midi_clip(3, 2, "Lead", melody)};
    // A lane rising over the first bars, kept with the project. Lanes drive
    // plug-in parameters; the built-in sampler has none, so it shapes the
    // sound only once the lead is given a plug-in instrument.
    AutomationLane lane;
    lane.name = "Gain";
    lane.param_id = 0;
    lane.points = {{0.0f, 0.4f}, {8.0f, 1.0f}};
    tracks.back().automation_lanes = {lane};

    Track pad;
    pad.name = "Pad";
    pad.level = 0.8f;
    Clip clip;
    clip.id = 4;
    clip.track = 3;
    clip.length_beats = kBeats;
    clip.name = "Pad";
    clip.audio_path = "audio/pad.wav";
    clip.audio_source_beats = 4.0f;
    clip.audio_bpm = 120.0f;
    pad.clips = {clip};
    tracks.push_back(pad);
    return tracks;
}

int make_demo(const fs::path& folder) {
    const bool written = write_sample(folder / "samples/kick.wav", 0.45f, kick) &&
                         write_sample(folder / "samples/hat.wav", 0.12f, hat) &&
                         write_sample(folder / "samples/pluck.wav", 1.2f, pluck) &&
                         write_sample(folder / "audio/pad.wav", 2.0f, pad);
    if (!written) {
        std::fprintf(stderr, "could not write the samples\n");
        return 1;
    }
    DawApp app;
    app.project.name = "Velmora Example";
    app.project.tempo_bpm = 120.0f;
    app.project.tracks = demo_tracks();
    // The kick ducks the pad.
    NodeRouteLink duck;
    duck.from_track = 0;
    duck.to_track = 3;
    duck.kind = NodeRouteKind::AudioSidechain;
    duck.enabled = true;
    app.project.node_routes = {duck};
    sync_tracks_to_engine(app);
    if (auto saved = save_project_to_folder(app, folder.string()); !saved) {
        std::fprintf(stderr, "%s\n", saved.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_make_demo <folder>\n");
        return 2;
    }
    return velmora::make_demo(argv[1]);
}
