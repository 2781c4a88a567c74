#pragma once
// Finding a clip by its id: across frames clips are referred to by id, since
// their positions in the track lists change with every edit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/track.h"

namespace velmora {

struct ClipLocation {
    std::size_t track = 0;
    std::size_t clip = 0;  // index into that track's clips

    bool operator==(const ClipLocation&) const = default;
};

// The first clip with the id, scanning the tracks in order and each track's
// clips in order; none when no clip has it.
std::optional<ClipLocation> find_clip_location(const std::vector<Track>& tracks, std::uint64_t clip_id);

// The clip at the place; null without a place or when the place no longer
// lies within the lists.
const Clip* clip_at_location(const std::vector<Track>& tracks, std::optional<ClipLocation> location);

// The place when it names an existing MIDI clip; none for an audio clip or a
// place out of range.
std::optional<ClipLocation> shown_midi_clip(const std::vector<Track>& tracks, std::optional<ClipLocation> location);

}  // namespace velmora
