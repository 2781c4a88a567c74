#pragma once
// The preset folders of the running application and loading a preset file
// into a track: its stored data, and the live instrument when one runs.

#include "app/shell/daw_app.h"

namespace velmora {

// Beside the settings file, and inside the project folder (none while
// the project has no folder); each holds one folder per instrument.
std::filesystem::path global_presets_folder(const DawApp& app);

std::optional<std::filesystem::path> project_presets_folder(const DawApp& app);

// The preset's sound into the track's stored data and its live
// instrument. Fails, changing nothing, when the track has no instrument
// ("No instrument loaded"), the file does not read or parse, or it was
// made for another instrument. Neither marks the project changed nor
// records an undo entry: the caller's.
Result<void> load_preset_file(DawApp& app, std::size_t track_index, const std::filesystem::path& preset_path);

}  // namespace velmora
