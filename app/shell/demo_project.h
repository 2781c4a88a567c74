#pragma once
// The project a new window opens with: six stock synths, the first playing
// a 64-beat melody, the others an empty 8-beat clip each.

#include <vector>

#include "app/model/project.h"
#include "app/model/track.h"

namespace velmora {

std::vector<PianoRollNote> demo_melody();
std::vector<Track> demo_tracks();
// "Velmora Demo" with the demo tracks, at 120 bpm.
ProjectState demo_project_state();

}  // namespace velmora
