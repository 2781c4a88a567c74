#pragma once

#include <cstdint>

#include "app/model/automation.h"

namespace velmora {

// One queued parameter edit from the parameter panels.
struct PendingParamChange {
    AutomationTarget target;
    double value = 0.0;  // normalised 0..1
    std::uint32_t param_id = 0;
};

}  // namespace velmora
