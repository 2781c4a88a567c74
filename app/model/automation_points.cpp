#include "app/model/automation_points.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace {

std::string unnamed_param(std::uint32_t param_id) { return "Param " + std::to_string(param_id); }

// The name of the first stored parameter with the id; none when there is no
// such parameter or it has no name.
std::optional<std::string> name_beside_id(const std::vector<StoredParam>& params, std::uint32_t param_id) {
    const auto found =
        std::find_if(params.begin(), params.end(), [&](const StoredParam& param) { return param.id == param_id; });
    return found == params.end() ? std::nullopt : found->name;
}

// Slot k's entry of the per-effect lists, past the chain too: a lane may name
// a slot that holds no effect.
const EffectSlot* effect_entry(const Track& track, std::uint64_t slot) {
    if (slot < track.effects.size()) return &track.effects[slot];
    // Cannot wrap, as the slot is at least the chain's length here. With three effects, slot 4
    // gives extra 1, the second of the extra entries.
    const std::uint64_t extra = slot - track.effects.size();
    return extra < track.extra_effect_entries.size() ? &track.extra_effect_entries[extra] : nullptr;
}

std::string effect_param_name(const Track& track, std::uint64_t slot, std::uint32_t param_id) {
    const EffectSlot* entry = effect_entry(track, slot);
    if (!entry) return unnamed_param(param_id);
    return name_beside_id(entry->params, param_id).value_or(unnamed_param(param_id));
}

}  // namespace

// Sorts by beat and then merges in one pass. Among points within the tolerance the later one wins,
// and for equal beats that is the one later in the list, which the stable sort preserves.
void normalize_automation_points(std::vector<AutomationPoint>& points, float tolerance) {
    // Beats that do not compare (a NaN) count as equal and keep their order.
    std::stable_sort(points.begin(), points.end(),
                     [](const AutomationPoint& a, const AutomationPoint& b) { return a.beat < b.beat; });
    std::vector<AutomationPoint> kept;
    kept.reserve(points.size());
    for (const AutomationPoint& point : points) {
        if (!kept.empty() && std::fabs(kept.back().beat - point.beat) <= tolerance) {
            // The next point is compared with this replacement, not with the first of the group,
            // so close points merge in a chain: with tolerance 0.1, beats 1.0, 1.08 and 1.16 leave
            // only 1.16, although the ends are further apart.
            kept.back() = point;
        } else {
            kept.push_back(point);
        }
    }
    points = std::move(kept);
}

std::string automation_lane_name(const Track& track, const AutomationTarget& target, std::uint32_t param_id) {
    if (target.kind == AutomationTarget::Kind::Instrument) {
        return name_beside_id(track.instrument_params, param_id).value_or(unnamed_param(param_id));
    }
    const std::uint64_t slot = target.effect_slot;
    // Slots count from 0 but are shown from 1. With three effects and no entry for slot 4,
    // parameter 7 is named "FX 5: Param 7".
    const std::string effect_name = slot < track.effects.size() ? instrument_display_name(track.effects[slot].path)
                                                                 : "FX " + std::to_string(slot + 1);
    return effect_name + ": " + effect_param_name(track, slot, param_id);
}

// The name is set only when the lane is created; a lane found keeps the one it has. The reference
// points into the track's vector, so adding or removing lanes can invalidate it.
AutomationLane& track_automation_lane(Track& track, const AutomationTarget& target, std::uint32_t param_id) {
    for (AutomationLane& lane : track.automation_lanes) {
        if (lane.param_id == param_id && lane.target == target) return lane;
    }
    AutomationLane lane;
    lane.name = automation_lane_name(track, target, param_id);
    lane.param_id = param_id;
    lane.target = target;
    return track.automation_lanes.emplace_back(std::move(lane));
}

void write_track_automation_point(Track& track, const AutomationTarget& target, std::uint32_t param_id, float beat,
                                  float value) {
    AutomationLane& lane = track_automation_lane(track, target, param_id);
    const auto near = std::find_if(lane.points.begin(), lane.points.end(), [&](const AutomationPoint& point) {
        return std::fabs(point.beat - beat) <= kAutomationPointTolerance;
    });
    if (near != lane.points.end()) {
        *near = {beat, value};
    } else {
        // Appended whatever its beat; the normalising below moves it into place, which the
        // ascending order of a lane's points relies on.
        lane.points.push_back({beat, value});
    }
    normalize_automation_points(lane.points, kAutomationPointTolerance);
}

}  // namespace velmora
