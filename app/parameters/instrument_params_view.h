#pragma once
// The selected track's instrument parameters in the "Parameters" column: the
// sampler's panel for the built-in sampler, else the program combo, one
// slider row per parameter and "Randomize Params".

#include <optional>

#include "app/parameters/parameters_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/track_colors.h"

namespace velmora {

void draw_instrument_params(DawApp& app, std::optional<Rgba8> track_colour, ParametersRequests& requests);

}  // namespace velmora
