#pragma once
// What the Parameters view collects while it is drawn; its host carries it
// out after drawing, in a fixed order (lane selection, automation writes,
// lane deletion).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/automation.h"

namespace velmora {

// A point to be recorded into an automation lane, taken while recording
// with "Automation" ticked.
struct PendingAutomationWrite {
    std::size_t track = 0;
    AutomationTarget target;
    std::uint32_t param_id = 0;
    float beat = 0.0f;
    float value = 0.0f;
    bool operator==(const PendingAutomationWrite&) const = default;
};

// A lane of a track, by index.
struct LaneRef {
    std::size_t track = 0;
    std::size_t lane = 0;
    bool operator==(const LaneRef&) const = default;
};

struct ParametersRequests {
    std::vector<PendingAutomationWrite> automation_writes;
    std::optional<LaneRef> lane_select;
    std::optional<LaneRef> lane_delete;
};

}  // namespace velmora
