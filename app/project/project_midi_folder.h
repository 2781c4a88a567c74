#pragma once
// Reading a project folder's `midi` files back into the clips of its tracks.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/model/track.h"
#include "app/core/result.h"

namespace velmora {

// Fills the MIDI clips of `tracks` that hold no notes from the files of
// <folder>/midi, makes clips for tracks that have none, then rebuilds every
// track's own note list (without that folder, only the lists of tracks whose
// clips hold notes; the others are left to migrate_track_notes_to_clips). Notes that "project.json" holds for a clip are the
// musician's data and are kept as they are, and its file is not read.
// `next_id` numbers new clips. Fails when a file that a clip needs cannot
// be read, or when the clips' notes with their repeats pass the limits of
// check_flattened_note_limits.
Result<void> load_project_midi_folder(const std::filesystem::path& folder, std::vector<Track>& tracks,
                                      std::uint64_t next_id);

}  // namespace velmora
