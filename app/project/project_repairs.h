#pragma once
// Repairs a loaded project needs before the running system can use it:
// routes and launch settings that point at missing tracks or clips, a project
// without routes, track notes outside clips, plug-ins that are not installed,
// and sampler paths relative to the project folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "app/model/node_route.h"
#include "app/model/performance_settings.h"
#include "app/model/project.h"
#include "app/model/quillsynth_state.h"
#include "app/model/track.h"

namespace velmora {

// Drops routes from or to a track that does not exist; caps the source pair
// at 7 and forgets an effect slot the destination does not have.
std::vector<NodeRouteLink> prune_node_routes(const std::vector<NodeRouteLink>& routes,
                                             const std::vector<Track>& tracks);

// One enabled audio send per track, or one per effect slot of a track.
std::vector<NodeRouteLink> default_node_routes(const std::vector<Track>& tracks);

// Keeps the settings of clips that some track holds.
std::map<std::uint64_t, PerformanceClipSettings> prune_performance_clip_settings(
    const std::map<std::uint64_t, PerformanceClipSettings>& settings, const std::vector<Track>& tracks);

// The repairs every loaded project and template gets: routes and launch
// settings pruned against its tracks, default routes when none are left, and
// a launch quantisation that is negative or not a number made 0.
void repair_project_links(ProjectState& project);

// A clip made by a load: from beat 0, as long as its notes (at least a beat).
Clip new_loaded_midi_clip(std::uint64_t id, std::uint64_t track_index, std::vector<PianoRollNote> notes);

// Whether some MIDI clip of the track holds notes.
bool any_midi_clip_has_notes(const Track& track);

// Moves a track's own notes into its clips when none of its MIDI clips holds
// notes. `next_id` gives the ids of clips it has to create. Returns the
// indexes of the tracks it changed.
std::vector<std::size_t> migrate_track_notes_to_clips(std::vector<Track>& tracks, std::uint64_t& next_id);

struct ClearedPlugins {
    std::uint64_t instruments = 0;
    std::uint64_t effects = 0;
};

// Clears instruments and drops effects whose plug-ins are not installed.
// Effects after a dropped one move down a slot; the automation lanes and the
// routes that name an effect slot follow, and those that named a dropped
// effect are removed.
// Forgets everything of an instrument that cannot be found, its path
// included: the track keeps the five controller lane names.
void clear_missing_instrument(Track& track);

ClearedPlugins clear_missing_plugins(std::vector<Track>& tracks, std::vector<NodeRouteLink>& routes);

// Makes the state's relative folder and sample paths absolute against the
// project folder.
void resolve_quillsynth_paths(QuillSynthState& state, const std::filesystem::path& project_folder);

}  // namespace velmora
