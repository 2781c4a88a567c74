// Tracks found by their handles' keys rather than by index.

#include "app/shell/daw_app.h"
#include "app/shell/track_key_commands.h"

namespace velmora {

std::optional<std::uint64_t> track_key(const DawApp& app, std::size_t track) {
    // Handles and project tracks are two lists matched by index, so an index counts only if both
    // have it.
    if (track >= app.track_runtimes.size() || track >= app.project.tracks.size()) return std::nullopt;
    return app.track_runtimes[track].key;
}

std::optional<std::size_t> track_with_key(const DawApp& app, std::uint64_t key) {
    const std::optional<std::size_t> track = track_index_with_key(track_runtime_keys(app.track_runtimes), key);
    // The key is searched among the handles; a match beyond the project's tracks is treated as
    // gone.
    if (!track || *track >= app.project.tracks.size()) return std::nullopt;
    return track;
}

// Resolved anew on each call, so the index follows the track when others move.
std::optional<std::size_t> track_menu_track(const DawApp& app) {
    if (!app.arranger_input.track_menu_track_key) return std::nullopt;
    return track_with_key(app, *app.arranger_input.track_menu_track_key);
}

}  // namespace velmora
