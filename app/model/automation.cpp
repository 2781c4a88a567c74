/*
 * Converts automation points, lanes and their targets to and from JSON. Points and lanes go
 * through record schemas that tie each key to a member, while a target has a hand-written form
 * because its shape depends on its kind. Lanes contain targets and points, so a change to either
 * form also changes how lanes are stored.
 */
#include "app/model/automation.h"

#include <array>
#include <string_view>

#include "app/model/json_record.h"

namespace velmora {

namespace {
const auto kPointSchema = json::record<AutomationPoint>("AutomationPoint",
    json::required("beat", &AutomationPoint::beat),
    json::required("value", &AutomationPoint::value));

// Only the target may be absent: such a lane reads as one of the instrument. The other keys are
// required.
const auto kLaneSchema = json::record<AutomationLane>("AutomationLane",
    json::required("name", &AutomationLane::name),
    json::required("param_id", &AutomationLane::param_id),
    json::defaulted("target", &AutomationLane::target, default_automation_target()),
    json::required("points", &AutomationLane::points));

const auto kCcLaneSchema = json::record<MidiCcLane>("MidiCcLane",
    json::required("cc", &MidiCcLane::cc),
    json::required("points", &MidiCcLane::points));

// The order matters: the writer picks names by position, and the reader gets the position back as
// `index`.
constexpr std::array<std::string_view, 2> kTargetNames = {"Instrument", "Effect"};
}  // namespace

void write_json(json::Writer& w, const AutomationPoint& point) { json::write_record(w, point, kPointSchema); }
bool read_json(json::Reader& r, AutomationPoint& point) { return json::read_record(r, point, kPointSchema); }
void write_json(json::Writer& w, const AutomationLane& lane) { json::write_record(w, lane, kLaneSchema); }
bool read_json(json::Reader& r, AutomationLane& lane) { return json::read_record(r, lane, kLaneSchema); }
void write_json(json::Writer& w, const MidiCcLane& lane) { json::write_record(w, lane, kCcLaneSchema); }
bool read_json(json::Reader& r, MidiCcLane& lane) { return json::read_record(r, lane, kCcLaneSchema); }

// "Instrument", or {"Effect": slot}.
void write_json(json::Writer& w, const AutomationTarget& target) {
    if (target.kind == AutomationTarget::Kind::Instrument) {
        w.write_string(kTargetNames[0]);
        return;
    }
    w.begin_object();
    w.key(kTargetNames[1]);
    w.write_unsigned(target.effect_slot);
    w.end_object();
}

// Accepts the instrument as a bare name or as an object holding a unit value, but an effect only
// as an object, since it needs its slot: {"Effect": 2} gives slot 2. The target is assigned only
// after the slot has been read, so a failed slot leaves it unchanged.
bool read_json(json::Reader& r, AutomationTarget& target) {
    return r.read_enum(kTargetNames, [&](std::size_t index, bool object_form) {
        if (index == 0) {
            target = AutomationTarget::instrument();
            return !object_form || r.read_unit();
        }
        if (!object_form) return r.fail(json::invalid_type("unit variant", "newtype variant"));
        std::uint64_t slot = 0;
        if (!json::Codec<std::uint64_t>::read(r, slot)) return false;
        target = AutomationTarget::effect(slot);
        return true;
    });
}

}  // namespace velmora
