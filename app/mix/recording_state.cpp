/*
 * Takes a recording through its life: arming resets the state, other code captures into it, and
 * disarming finishes what is still open and moves the material out. These functions take no lock
 * themselves, so the caller must hold the state's lock around each call.
 */
#include "app/mix/recording_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

void arm_recording(RecordingState& state, const RecordingStart& start) {
    state.active = true;
    state.track = start.track;
    state.start_beat = start.start_beat;
    state.record_audio = start.record_audio;
    state.record_midi = start.record_midi;
    state.record_automation = start.record_automation;
    state.record_performance = start.record_performance;
    // Stays 0 until capture sets it; disarming raises a 0 to 1.
    state.channels = 0;
    state.sample_rate = std::max<std::uint32_t>(start.sample_rate, 1);
    state.note_starts.clear();
    state.notes.clear();
    state.automation_points.clear();
    state.open_takes.clear();
    state.takes.clear();
}

RecordedMaterial disarm_recording(RecordingState& state, float end_beat) {
    state.active = false;
    const float end = std::fmax(end_beat, state.start_beat);  // a NaN end gives the start
    // The key was down until the stop: a note-off would have ended it here.
    for (const auto& [key, held] : state.note_starts) {
        // A key pressed at beat 7.98 with the stop at 8 lasted 0.02 beats, so it gets 0.05 and
        // ends slightly past the stop.
        state.notes.push_back(
            new_piano_roll_note(held.beat, std::fmax(end - held.beat, kMinRecordedNoteBeats), key, held.velocity));
    }
    state.note_starts.clear();
    while (!state.open_takes.empty()) close_performance_take(state, state.open_takes.begin()->first, end);

    RecordedMaterial material;
    // Filled by position, so the order must follow the members of RecordingStart.
    material.recording = {state.track,        state.start_beat,
                          std::max<std::uint32_t>(state.sample_rate, 1),
                          state.record_audio, state.record_midi,
                          state.record_automation, state.record_performance};
    material.end_beat = end;
    material.channels = std::max<std::uint32_t>(state.channels, 1);
    // The exchange leaves an empty list behind, so a second disarm can't return the same notes
    // again.
    material.notes = std::exchange(state.notes, {});
    material.automation_points = std::exchange(state.automation_points, {});
    material.takes = std::exchange(state.takes, {});
    return material;
}

void close_performance_take(RecordingState& state, std::size_t track, float end_beat) {
    const auto open = state.open_takes.find(track);
    if (open == state.open_takes.end()) return;
    // Copied before the erase, which invalidates the iterator. The erase also ends the loop in
    // disarm_recording, which runs until no take is open.
    const OpenPerformanceTake take = open->second;
    state.open_takes.erase(open);
    state.takes.push_back(PerformanceTake{track, take.source_clip_id, take.start_beat,
                                          std::fmax(end_beat, take.start_beat + kMinTakeBeats), take.looping});
}

}  // namespace velmora
