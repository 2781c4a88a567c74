/*
 * Feeds plug-in parameters from two sources that end in PluginRef::set_param: automation lanes
 * evaluated at one beat, and queued edits drained under their lock.
 */
#include "app/mix/plugin_automation.h"

#include "app/mix/automation_eval.h"

namespace velmora {

void apply_automation(std::span<const AutomationLane> lanes, const AutomationTarget& target, const PluginRef& plugin,
                      float beat) {
    for (const AutomationLane& lane : lanes) {
        if (!(lane.target == target)) continue;
        // Tests for presence, not for the number, so a lane at 0 still sets its parameter.
        if (const auto value = automation_value_at(lane.points, beat)) plugin.set_param(lane.param_id, *value);
    }
}

void take_queued_param_changes(TrackEngineState& track, const PluginRef& instrument,
                               std::vector<PendingParamChange>& effect_changes) {
    // Only tried, so the caller never blocks here; on a miss the edits stay queued.
    auto pending = track.pending_param_changes.try_lock();
    if (!pending) return;
    for (const PendingParamChange& change : **pending) {
        if (change.target.kind == AutomationTarget::Kind::Instrument) {
            instrument.set_param(change.param_id, change.value);
        } else {
            effect_changes.push_back(change);
        }
    }
    (*pending)->clear();
}

}  // namespace velmora
