#pragma once
// How parameter values reach a track's plug-ins in a block: its automation
// lanes, read once per block at its first beat, and the edits the parameter
// panels queued.

#include <span>
#include <vector>

#include "app/mix/pending_param_change.h"
#include "app/mix/plugin_ref.h"
#include "app/mix/track_runtime.h"
#include "app/model/automation.h"

namespace velmora {

// Sets every lane of `target` that has a value at `beat` on `plugin`, in
// lane order.
void apply_automation(std::span<const AutomationLane> lanes, const AutomationTarget& target, const PluginRef& plugin,
                      float beat);

// Takes the track's queued edits out, in order: the instrument's are set at
// once, the effects' are kept in `effect_changes` for their effects. A busy
// queue waits for a later block.
void take_queued_param_changes(TrackEngineState& track, const PluginRef& instrument,
                               std::vector<PendingParamChange>& effect_changes);

}  // namespace velmora
