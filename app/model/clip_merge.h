#pragma once
// Several clips of one track joined into one: the group that may be merged,
// and the MIDI clip a merge of MIDI clips makes. (An audio merge renders its
// clips into a new file; see app/render/audio_clip_merge.h.)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "app/model/clip.h"
#include "app/model/track.h"

namespace velmora {

// The largest gap allowed between neighbouring MIDI clips of a merge.
inline constexpr float kMaxMidiMergeGapBeats = 0.05f;

struct MergeGroup {
    std::size_t track = 0;
    bool is_midi = false;
    std::vector<Clip> clips;  // copies, sorted stably by start
};

// The clips with the ids, when there are at least two, all found, all on one
// track and all MIDI or all audio; none otherwise.
std::optional<MergeGroup> collect_merge_group(const std::vector<Track>& tracks, const std::set<std::uint64_t>& ids);

// Whether no neighbour starts more than kMaxMidiMergeGapBeats after the end
// of the clip before it (overlaps are allowed).
bool midi_clips_adjoin(const MergeGroup& group);

// One MIDI clip from the first clip's fields (its link included) reaching to
// the end of the clip that starts last, playing every note the group played
// (looping clips written out), and not repeating. Named as the first clip, or
// "Merged" when that name is blank.
Clip merged_midi_clip(const MergeGroup& group, std::uint64_t id);

// The group's clips taken out of its track and the merged clip appended.
void replace_with_merged_clip(std::vector<Track>& tracks, const MergeGroup& group, Clip merged);

}  // namespace velmora
