#pragma once
// The project a new window opens with: six tracks on the built-in sampler,
// each playing its own generated sample kit, the first a 64-beat melody, the
// others an empty 8-beat clip each.

#include <filesystem>
#include <vector>

#include "app/model/project.h"
#include "app/model/quillsynth_state.h"
#include "app/model/track.h"
#include "app/shell/demo_sample_kits.h"

namespace velmora {

// `assets/sample_kits` of the working directory, which start-up made the
// runtime root; absolute, so that a saved demo project still finds its kits.
std::filesystem::path demo_sample_kits_folder();

// The sampler settings that play `kit` from its folder under `kits_folder`.
QuillSynthState demo_kit_state(const DemoKit& kit, const std::filesystem::path& kits_folder);

std::vector<PianoRollNote> demo_melody();
std::vector<Track> demo_tracks(const std::filesystem::path& kits_folder = demo_sample_kits_folder());
// "Velmora Demo" with the demo tracks, at 120 bpm.
ProjectState demo_project_state(const std::filesystem::path& kits_folder = demo_sample_kits_folder());

}  // namespace velmora
