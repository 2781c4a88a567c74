#pragma once
// The application object's steps defined beside this header.

#include "app/shell/daw_app.h"

namespace velmora {

void add_recent_project(DawApp& app, std::string_view folder);

void debug_log_all_track_params(const DawApp& app, std::string_view stage);

void log_track_fm_params(const DawApp& app, std::size_t track_index, std::string_view stage);

}  // namespace velmora
