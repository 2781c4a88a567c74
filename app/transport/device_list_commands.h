#pragma once
// The application object's steps defined beside this header.

#include "app/shell/daw_app.h"

namespace velmora {

// The devices' names in the system's order; the one entry "Default"
// when there are none or they cannot be listed.
std::vector<std::string> output_device_names(DawApp& app);

std::vector<std::string> input_device_names(DawApp& app);

}  // namespace velmora
