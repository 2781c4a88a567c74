#pragma once
// Writing an automation point from the UI, and handing the track's lanes to
// its engine handle.

#include "app/shell/daw_app.h"

namespace velmora {

void write_automation_point(DawApp& app, std::size_t track_index, const AutomationTarget& target,
                            std::uint32_t param_id, float beat, float value);

}  // namespace velmora
