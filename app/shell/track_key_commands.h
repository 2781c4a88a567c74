#pragma once
// Tracks found by their handles' keys rather than by index.

#include "app/shell/daw_app.h"

namespace velmora {

// A track's handle key stays with the track whatever is added, removed or
// moved around it: what holds a track across frames holds this key. None
// past the last track.
std::optional<std::uint64_t> track_key(const DawApp& app, std::size_t track);

// Where the track with the key stands now; none when it is gone.
std::optional<std::size_t> track_with_key(const DawApp& app, std::uint64_t key);

// That track where it stands now; none when the menu is closed or its
// track is gone, which closes the menu.
std::optional<std::size_t> track_menu_track(const DawApp& app);

}  // namespace velmora
