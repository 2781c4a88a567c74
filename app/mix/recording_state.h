#pragma once
// What a running recording captures, shared by every thread that captures
// into it (MIDI input, the performance view). Each access takes its lock.
// Input audio does not pass through here: the input stream's real-time
// thread only fills a ring, and the take writer streams it to its file.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "app/model/automation.h"
#include "app/model/performance_settings.h"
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

// A clip launched in the performance view while recording, from its launch
// to its stop: it becomes an arranger clip when the recording ends.
struct PerformanceTake {
    std::size_t track = 0;
    std::uint64_t source_clip_id = 0;
    float start_beat = 0.0f;
    float end_beat = 0.0f;
    bool looping = false;

    bool operator==(const PerformanceTake&) const = default;
};

// A launched clip still playing on its track.
struct OpenPerformanceTake {
    std::uint64_t source_clip_id = 0;
    float start_beat = 0.0f;
    bool looping = false;
    PerformanceTriggerMode launch_mode = default_trigger_mode();

    bool operator==(const OpenPerformanceTake&) const = default;
};

// The shortest take, in beats.
inline constexpr float kMinTakeBeats = 0.05f;
// The shortest note a released (or still held) key makes, in beats.
inline constexpr float kMinRecordedNoteBeats = 0.05f;

struct RecordingState {
    // Capture is armed.
    bool active = false;
    // The track that receives the audio and MIDI material.
    std::size_t track = 0;
    // Where the recording starts, in project beats.
    float start_beat = 0.0f;
    // The input audio's format: the stream's real rate and channel count.
    std::uint32_t sample_rate = 1;
    std::uint32_t channels = 0;
    // The application's capture choices, as they stood at the start.
    bool record_audio = false;
    bool record_midi = false;
    bool record_automation = false;
    bool record_performance = false;
    // Captured notes, their starts in project beats; recorded notes carry no
    // channel, so one key held on two channels or ports is one entry.
    std::vector<PianoRollNote> notes;
    std::vector<RecordedAutomationPoint> automation_points;
    std::vector<PerformanceTake> takes;
    std::map<std::uint8_t, HeldKeyStart> note_starts;
    // By track index.
    std::map<std::size_t, OpenPerformanceTake> open_takes;
};

// What a start arms the state with.
struct RecordingStart {
    std::size_t track = 0;
    float start_beat = 0.0f;
    std::uint32_t sample_rate = 1;
    bool record_audio = false;
    bool record_midi = false;
    bool record_automation = false;
    bool record_performance = false;

    bool operator==(const RecordingStart&) const = default;
};

// Everything a recording captured, taken out of the state at its end.
struct RecordedMaterial {
    // As the recording was armed, with the input's real rate (at least 1).
    RecordingStart recording;
    float end_beat = 0.0f;
    std::uint32_t channels = 1;  // at least 1
    std::vector<PianoRollNote> notes;
    std::vector<RecordedAutomationPoint> automation_points;
    std::vector<PerformanceTake> takes;
};

// Arms capture and empties whatever an earlier recording left.
void arm_recording(RecordingState& state, const RecordingStart& start);

// Disarms capture and takes the material out. The end is at least the
// start; keys still held become notes ending there, and open takes close
// there, so nothing played up to the stop is lost.
RecordedMaterial disarm_recording(RecordingState& state, float end_beat);

// When the track has an open take: it closes at the end beat (at least
// kMinTakeBeats after its start) and joins the closed takes.
void close_performance_take(RecordingState& state, std::size_t track, float end_beat);

}  // namespace velmora
