#pragma once
// Sending a parameter change of a panel to the track's live plug-in, and
// finding the selected track's live instrument.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/mix/pending_param_change.h"
#include "app/model/automation.h"
#include "app/shell/daw_app.h"

namespace velmora {

// A new handle to the selected track's live instrument; none without a
// selected track, its engine handles or an instrument in them.
std::optional<SharedPluginInstance> selected_engine_track(const DawApp& app);

// The change reaches the plug-in of `target` on the track: while playing
// through the track's queue, which the engine empties at its next block
// (a change waiting there for the same parameter takes the new value, so a
// muted track's queue cannot grow); while stopped straight into the
// plug-in's own bounded queue, as nothing empties the track's. Nothing
// without engine handles or a live plug-in there.
void queue_param_change(DawApp& app, std::size_t track, const AutomationTarget& target, std::uint32_t id,
                        double value);

// The waiting change for the same target and id takes the value, else the
// change is appended.
void queue_latest_param_change(std::vector<PendingParamChange>& queue, const PendingParamChange& change);

}  // namespace velmora
