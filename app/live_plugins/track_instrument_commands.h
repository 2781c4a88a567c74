#pragma once
// Choosing a track's instrument, and giving the editor window the track's
// live instrument instance, loading it first when the track has none.

#include "app/shell/daw_app.h"

namespace velmora {

void change_track_instrument(DawApp& app, std::size_t track_index, const std::string& path,
                             const std::optional<std::string>& clap_id);

std::optional<SharedPluginInstance> load_track_plugin(DawApp& app, std::size_t track_index, std::size_t channels);

}  // namespace velmora
