// Slicing the arrangement for the clip launcher: cutting the clips that span
// a beat and chaining the pieces to follow one another.

#include "app/model/follow_chain.h"
#include "app/shell/daw_app.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/performance/slice_commands.h"
#include "app/shell/edit_project.h"

namespace velmora {

std::vector<ClipCut> split_clips_at_beat(DawApp& app, std::size_t track_a, std::size_t track_b, float beat) {
    std::vector<ClipCut> cuts;
    for (const auto& [track, id] : clips_spanning_beat(app.project.tracks, track_a, track_b, beat)) {
        if (const std::optional<std::uint64_t> right = split_clip_at(app, id, beat))
            cuts.push_back({track, id, *right});
    }
    return cuts;
}

void link_clip_follow_chain(DawApp& app, std::span<const std::size_t> tracks) {
    edit_project(app, EngineChange::none(), [&](ProjectState& edited) { return link_follow_chain(edited, tracks); });
}

}  // namespace velmora
