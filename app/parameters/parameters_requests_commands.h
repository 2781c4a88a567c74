#pragma once
// Carrying out what the Parameters view collected, after it was drawn: lane
// selection, then the automation writes in their order, then lane deletion.

#include <cstddef>

#include "app/parameters/parameters_requests.h"
#include "app/shell/daw_app.h"

namespace velmora {

void carry_out_parameters_requests(DawApp& app, const ParametersRequests& requests);

// Removes lane `lane` of the track when it exists (one undo entry, the
// engine's copy replaced) and keeps the lane selection on the same lane.
void delete_automation_lane(DawApp& app, std::size_t track, std::size_t lane);

}  // namespace velmora
