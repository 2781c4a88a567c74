#pragma once
// The "Automation" column: the selected track's lanes, to select or delete.

#include "app/parameters/parameters_requests.h"
#include "app/shell/daw_app.h"

namespace velmora {

// Records lane selection and deletion; changes nothing while drawn.
void draw_automation_column(DawApp& app, ParametersRequests& requests);

}  // namespace velmora
