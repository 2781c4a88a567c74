#pragma once
// Keeping linked copies in step after a note edit of the piano roll.

#include <cstddef>

#include "app/shell/daw_app.h"

namespace velmora {

// When the selected clip lies on track `track` (its first occurrence in
// track order), its linked copies on that track take its notes: one change
// without an undo entry of its own (the note edit before it took one),
// marked as changed and heard at once. Refused, with the reason in the
// status, when the copies would give the track more notes than a project
// may hold.
void update_linked_clips(DawApp& app, std::size_t track);

}  // namespace velmora
