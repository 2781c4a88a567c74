// Slicing the arrangement for the clip launcher: cutting the clips that span
// a beat and chaining the pieces to follow one another.

#include "app/model/follow_chain.h"
#include "app/shell/daw_app.h"

namespace velmora {

std::vector<ClipCut> DawApp::split_clips_at_beat(std::size_t track_a, std::size_t track_b, float beat) {
    std::vector<ClipCut> cuts;
    for (const auto& [track, id] : clips_spanning_beat(project.tracks, track_a, track_b, beat)) {
        if (const std::optional<std::uint64_t> right = split_clip_at(id, beat)) cuts.push_back({track, id, *right});
    }
    return cuts;
}

void DawApp::link_clip_follow_chain(std::span<const std::size_t> tracks) {
    edit_project(EngineSyncScope::none(), [&](ProjectState& edited) { return link_follow_chain(edited, tracks); });
}

}  // namespace velmora
