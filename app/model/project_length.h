#pragma once
// How long a project's song is.

#include "app/model/project.h"

namespace velmora {

// The largest end over every clip and every track note, in beats; 0 when
// there is none.
float project_end_beats(const ProjectState& project);

}  // namespace velmora
