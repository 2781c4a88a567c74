#pragma once
// Reading a project folder into a project, repaired and with every clip's
// notes in place, without touching whatever project is open: the window's
// Open and the command-line render both start here.

#include <filesystem>

#include "app/core/result.h"
#include "app/model/project.h"
#include "app/project/project_repairs.h"

namespace velmora {

// The "midi" folder's files read into the tracks' clips, and notes that older
// files kept on the track moved into clips and flattened.
Result<void> load_project_notes(const std::filesystem::path& folder, std::vector<Track>& tracks);

struct LoadedProject {
    ProjectState project;
    // Instruments and effects whose files are gone, cleared from the tracks.
    ClearedPlugins cleared;
};

// "project.json" read and repaired, the sampler's sample paths resolved
// against the folder, the notes loaded, missing plug-ins cleared; a project
// without a name takes its folder's ("my_song" gives "my song"), which also
// names what a render writes.
Result<LoadedProject> read_project_folder(const std::filesystem::path& folder);

}  // namespace velmora
