#pragma once
// Merging the selected clips of one track into one clip: MIDI clips by
// joining their notes, audio clips by rendering them into a new file.

#include "app/shell/daw_app.h"
#include "app/model/clip_merge.h"

namespace velmora {

// The selected clips when two or more of one kind lie on one track.
std::optional<MergeGroup> collect_merge_group(const DawApp& app);

// MIDI clips that adjoin, or audio clips whose files resolve.
bool can_merge_selected_clips(const DawApp& app);

// The selected clips replaced by one clip that plays what they played,
// selected; "Merged {n} clip(s)", or "Audio merge failed: " and why with
// nothing changed.
void merge_selected_clips(DawApp& app);

// Renders the audio clips (sorted by start) into a new file in the
// project's audio folder and returns a clip that plays it; the file's
// decoded audio goes into the engine's cache.
Result<Clip> merge_clips(DawApp& app, std::size_t track, std::span<const Clip> clips);

}  // namespace velmora
