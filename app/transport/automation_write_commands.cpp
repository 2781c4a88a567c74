// Writing an automation point from the UI, and handing the track's lanes to
// its engine handle.

#include "app/model/automation_points.h"
#include "app/shell/daw_app.h"
#include "app/shell/edit_project.h"
#include "app/transport/automation_write_commands.h"

namespace velmora {

void write_automation_point(DawApp& app, std::size_t track_index, const AutomationTarget& target,
                            std::uint32_t param_id, float beat, float value) {
    edit_project(app, EngineChange::track_automation(track_index), [&](ProjectState& edited) {
        if (track_index >= edited.tracks.size()) return false;
        write_track_automation_point(edited.tracks[track_index], target, param_id, beat, value);
        return true;
    });
}

}  // namespace velmora
