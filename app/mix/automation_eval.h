#pragma once
// The value of an automation lane at a beat.

#include <optional>
#include <span>

#include "app/model/automation.h"

namespace velmora {

// None for an empty lane; the first value before the first point, the last
// after the last; in between, linear between the two neighbours (the points
// are in ascending beat order).
std::optional<float> automation_value_at(std::span<const AutomationPoint> points, float beat);

}  // namespace velmora
