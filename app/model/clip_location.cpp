/*
 * Translates between clip ids and positions in the track lists. A position is only a pair of
 * indices, so it is checked against the current lists before a clip is read through it.
 */
#include "app/model/clip_location.h"

namespace velmora {

std::optional<ClipLocation> find_clip_location(const std::vector<Track>& tracks, std::uint64_t clip_id) {
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const std::vector<Clip>& clips = tracks[t].clips;
        for (std::size_t c = 0; c < clips.size(); ++c) {
            if (clips[c].id == clip_id) return ClipLocation{t, c};
        }
    }
    return std::nullopt;
}

const Clip* clip_at_location(const std::vector<Track>& tracks, std::optional<ClipLocation> location) {
    if (!location || location->track >= tracks.size()) return nullptr;
    const std::vector<Clip>& clips = tracks[location->track].clips;
    // The pointer refers into the track's list and must not be kept across edits to it.
    return location->clip < clips.size() ? &clips[location->clip] : nullptr;
}

std::optional<ClipLocation> shown_midi_clip(const std::vector<Track>& tracks, std::optional<ClipLocation> location) {
    const Clip* clip = clip_at_location(tracks, location);
    // Stale and missing places arrive here as null, so one test covers them along with audio
    // clips.
    return clip != nullptr && clip->is_midi ? location : std::nullopt;
}

}  // namespace velmora
