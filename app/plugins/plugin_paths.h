#pragma once
// Where plug-ins are looked for, how a path is classified by origin, and
// whether a stored plug-in path may be used.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/plugin_entry.h"

namespace velmora {

// ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3, then "synths" (relative to the
// working directory). Without HOME the first folder is left out.
std::vector<std::filesystem::path> vst3_search_paths();
// ~/.clap, /usr/lib/clap, /usr/local/lib/clap, the folders of CLAP_PATH
// (colon-separated, empty entries skipped), then "synths".
std::vector<std::filesystem::path> clap_search_paths();

// Appends every file or bundle folder below `folder` whose lower-cased
// extension is one of `extensions` ("vst3", "clap"); bundles are listed whole
// and not entered, other folders are searched at any depth. A folder that
// cannot be read adds nothing.
void scan_plugin_folder(const std::filesystem::path& folder, std::vector<std::string>& result,
                        const std::vector<std::string>& extensions);

// The built-in sampler, then the bundled plug-ins, then the system ones; each
// group sorted by name ignoring case. Never fails.
std::vector<PluginEntry> scan_plugins();

// Lives in a folder named "synths" (any letter case, either separator).
bool is_synths_folder_path(std::string_view path);
PluginSource plugin_source_of_path(std::string_view path);

// Whether a plug-in path stored in a project can be used: "native:" paths,
// and paths that exist inside one of the search folders or the "synths"
// folder of the working directory or of the executable's folder. A project
// names its plug-ins; it never chooses code to run from elsewhere.
bool resolve_plugin_path(std::string_view path);

// The canonical location of a stored plug-in file or bundle path when it may
// be used (as resolve_plugin_path decides); none for "native:" paths and for
// refused ones. Loading from this location, rather than the stored text,
// loads exactly the file that was checked.
std::optional<std::filesystem::path> resolve_plugin_location(std::string_view path);

}  // namespace velmora
