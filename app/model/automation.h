#pragma once
// Drawn automation of a track: parameter lanes of the instrument or an
// effect, and MIDI controller lanes. Points hold normalised values 0..1.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/json_fwd.h"

namespace velmora {

struct AutomationPoint {
    float beat = 0.0f;
    float value = 0.0f;

    bool operator==(const AutomationPoint&) const = default;
};

// Which plug-in of the track a lane drives: the instrument, or the effect in
// a slot of the chain.
struct AutomationTarget {
    enum class Kind { Instrument, Effect };

    static AutomationTarget instrument() { return {}; }
    static AutomationTarget effect(std::uint64_t slot) { return {Kind::Effect, slot}; }

    Kind kind = Kind::Instrument;
    std::uint64_t effect_slot = 0;  // meaningful for Effect only

    bool operator==(const AutomationTarget& other) const {
        return kind == other.kind && (kind == Kind::Instrument || effect_slot == other.effect_slot);
    }
};

inline AutomationTarget default_automation_target() { return AutomationTarget::instrument(); }

struct AutomationLane {
    std::string name;
    std::uint32_t param_id = 0;  // the plug-in's identifier of the parameter
    AutomationTarget target;
    std::vector<AutomationPoint> points;  // ascending beats

    bool operator==(const AutomationLane&) const = default;
};

struct MidiCcLane {
    std::uint8_t cc = 0;
    std::vector<AutomationPoint> points;

    bool operator==(const MidiCcLane&) const = default;
};

void write_json(json::Writer& w, const AutomationPoint& point);
bool read_json(json::Reader& r, AutomationPoint& point);
void write_json(json::Writer& w, const AutomationTarget& target);
bool read_json(json::Reader& r, AutomationTarget& target);
void write_json(json::Writer& w, const AutomationLane& lane);
bool read_json(json::Reader& r, AutomationLane& lane);
void write_json(json::Writer& w, const MidiCcLane& lane);
bool read_json(json::Reader& r, MidiCcLane& lane);

}  // namespace velmora
