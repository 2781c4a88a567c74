#pragma once
// The Parameters view: the "Parameters", "Automation" and "Routing" columns
// of the selected track, or the properties of a selected audio clip.

#include <cstddef>
#include <optional>

#include "app/model/clip_location.h"
#include "app/parameters/parameters_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/track_colors.h"

namespace velmora {

struct ParametersViewInputs {
    float column_height = 0.0f;
    bool selected_clip_is_audio = false;
    std::optional<ClipLocation> location;
    std::optional<Rgba8> track_colour;
};

void draw_parameters_view(DawApp& app, const ParametersViewInputs& inputs, ParametersRequests& requests);

}  // namespace velmora
