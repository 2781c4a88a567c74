#pragma once
// New Project: an empty project in place of the open one. The tempo, key,
// launch quantisation and settings stay as they were.

#include "app/shell/daw_app.h"

namespace velmora {

void new_project(DawApp& app);

}  // namespace velmora
