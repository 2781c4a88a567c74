#include "app/parameters/parameters_view.h"

namespace velmora {

void draw_parameters_view(DawApp&, const ParametersViewInputs&, ParametersRequests&) {}

}  // namespace velmora
