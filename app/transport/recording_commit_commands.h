#pragma once
// What a recording captured, committed to the project when it stops: the
// notes as a new MIDI clip, the controller values into automation lanes, the
// performance takes as arranger clips. Each commit marks the project changed.

#include "app/shell/daw_app.h"

namespace velmora {

// The notes, automation and takes of each kind the recording captured,
// committed to the project; each commit marks it changed.
void commit_recorded_material(DawApp& app, RecordedMaterial material);

void create_midi_record_clip(DawApp& app, std::size_t track, float start_beat, std::vector<PianoRollNote> notes);

void commit_recorded_automation(DawApp& app, std::size_t track, std::vector<RecordedAutomationPoint> points);

void commit_performance_recording(DawApp& app, std::vector<PerformanceTake> takes);

}  // namespace velmora
