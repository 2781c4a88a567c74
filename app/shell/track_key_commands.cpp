// Tracks found by their handles' keys rather than by index.

#include "app/shell/daw_app.h"

namespace velmora {

std::optional<std::uint64_t> DawApp::track_key(std::size_t track) const {
    if (track >= track_runtimes.size() || track >= project.tracks.size()) return std::nullopt;
    return track_runtimes[track].key;
}

std::optional<std::size_t> DawApp::track_with_key(std::uint64_t key) const {
    const std::optional<std::size_t> track = track_index_with_key(track_runtime_keys(track_runtimes), key);
    if (!track || *track >= project.tracks.size()) return std::nullopt;
    return track;
}

std::optional<std::size_t> DawApp::track_menu_track() const {
    if (!track_menu_track_key) return std::nullopt;
    return track_with_key(*track_menu_track_key);
}

}  // namespace velmora
