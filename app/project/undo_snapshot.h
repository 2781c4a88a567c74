#pragma once
// One entry of the edit history: the tracks with the selection, the project
// name and the tempo at the moment before an edit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/track.h"

namespace velmora {

struct UndoSnapshot {
    std::optional<std::uint64_t> selected_clip;
    std::optional<std::size_t> selected_track;
    std::string project_name;
    std::vector<Track> tracks;
    float tempo_bpm = 120.0f;
};

}  // namespace velmora
