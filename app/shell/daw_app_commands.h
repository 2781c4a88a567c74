#pragma once
// The application object's steps defined beside this header.

#include "app/shell/daw_app.h"

namespace velmora {

void mark_dirty(DawApp& app);

void mark_clean(DawApp& app);

// The largest end over every clip and every track note; 0 when empty.
float project_end_beats(const DawApp& app);

// Releases every plug-in instance, retired ones included.
void unload_all_plugins(DawApp& app);

// Forgets what was selected or being dragged in the old project.
void clear_project_selection(DawApp& app);

// Undo would otherwise bring back another project's tracks.
void clear_undo_history(DawApp& app);

}  // namespace velmora
