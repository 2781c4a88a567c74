/*
 * Finds the neighbouring points by binary search and blends their values by the beat's distance
 * between them.
 */
#include "app/mix/automation_eval.h"

#include <algorithm>

namespace velmora {

std::optional<float> automation_value_at(std::span<const AutomationPoint> points, float beat) {
    if (points.empty()) return std::nullopt;
    // The first point at or after the beat, so where several points share that beat, the earliest
    // of them gives the value.
    const auto after = std::lower_bound(points.begin(), points.end(), beat,
                                        [](const AutomationPoint& point, float b) { return point.beat < b; });
    const auto i = static_cast<std::size_t>(after - points.begin());
    if (i == 0) return points.front().value;
    if (i == points.size()) return points.back().value;
    const AutomationPoint& a = points[i - 1];
    const AutomationPoint& b = points[i];
    const float span = std::max(b.beat - a.beat, 0.0001f);
    const float t = std::clamp((beat - a.beat) / span, 0.0f, 1.0f);
    return a.value + (b.value - a.value) * t;
}

}  // namespace velmora
