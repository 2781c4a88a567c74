// Writing an automation point from the UI, and handing the track's lanes to
// its engine handle.

#include "app/model/automation_points.h"
#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::write_automation_point(std::size_t track_index, const AutomationTarget& target, std::uint32_t param_id,
                                    float beat, float value) {
    if (track_index >= project.tracks.size()) return;
    write_track_automation_point(project.tracks[track_index], target, param_id, beat, value);
    if (track_index < track_runtimes.size()) set_runtime_automation(track_runtimes[track_index], project.tracks[track_index]);
}

}  // namespace velmora
