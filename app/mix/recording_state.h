#pragma once
// What a running recording captures, shared by every thread that captures
// into it (MIDI input among them). Each access takes its lock.

#include <cstdint>
#include <map>
#include <vector>

#include "app/model/automation.h"
#include "app/model/piano_roll_note.h"

namespace velmora {

// A key held on a MIDI input: where it went down and how hard.
struct HeldKeyStart {
    float beat = 0.0f;
    std::uint8_t velocity = 0;

    bool operator==(const HeldKeyStart&) const = default;
};

// A value of a learned controller, captured while recording automation.
struct RecordedAutomationPoint {
    AutomationTarget target;
    std::uint32_t param_id = 0;
    float beat = 0.0f;
    float value = 0.0f;  // 0..1

    bool operator==(const RecordedAutomationPoint&) const = default;
};

struct RecordingState {
    // Capture is armed.
    bool active = false;
    // The application's capture choices, as they stood at the start.
    bool record_midi = false;
    bool record_automation = false;
    // Captured notes, their starts in project beats; recorded notes carry no
    // channel, so one key held on two channels or ports is one entry.
    std::vector<PianoRollNote> notes;
    std::vector<RecordedAutomationPoint> automation_points;
    std::map<std::uint8_t, HeldKeyStart> note_starts;
};

}  // namespace velmora
