// What a recording captured, committed to the project when it stops: the
// notes as a new MIDI clip, the controller values into automation lanes, the
// performance takes as arranger clips. Each commit marks the project changed.

#include <string>

#include "app/live/recorded_automation.h"
#include "app/live/recorded_clips.h"
#include "app/live/take_clips.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/shell/edit_project.h"
#include "app/engine_sync/clip_schedule_commands.h"
#include "app/transport/recording_commit_commands.h"

namespace velmora {

// A kind is committed only when it was chosen at the start of the recording and something was
// captured, so an idle kind makes no edit. The recording reference points into material, but only
// the other members are moved out, so the track and start beat stay readable throughout.
void commit_recorded_material(DawApp& app, RecordedMaterial material) {
    const RecordingStart& recording = material.recording;
    if (recording.record_midi && !material.notes.empty()) {
        create_midi_record_clip(app, recording.track, recording.start_beat, std::move(material.notes));
    }
    if (recording.record_automation && !material.automation_points.empty()) {
        commit_recorded_automation(app, recording.track, std::move(material.automation_points));
    }
    if (recording.record_performance && !material.takes.empty()) {
        commit_performance_recording(app, std::move(material.takes));
    }
}

void create_midi_record_clip(DawApp& app, std::size_t track, float start_beat, std::vector<PianoRollNote> notes) {
    const std::uint64_t id = next_clip_id(app);
    edit_project(app, EngineChange::track_notes(track), [&](ProjectState& edited) {
        // The track index dates from when the recording was armed. If it no longer names a track,
        // the edit reports no change and the notes are dropped.
        if (track >= edited.tracks.size()) return false;
        edited.tracks[track].clips.push_back(new_midi_record_clip(id, track, start_beat, std::move(notes)));
        return true;
    });
}

void commit_recorded_automation(DawApp& app, std::size_t track, std::vector<RecordedAutomationPoint> points) {
    edit_project(app, EngineChange::track_automation(track), [&](ProjectState& edited) {
        if (track >= edited.tracks.size()) return false;
        merge_recorded_automation(edited.tracks[track], points);
        return true;
    });
}

void commit_performance_recording(DawApp& app, std::vector<PerformanceTake> takes) {
    AddedTakeClips added;
    // Handed over empty and filled inside the lambda, because the touched tracks are known only
    // once the clips are added. This relies on edit_project keeping a reference and reading it
    // after the lambda has run.
    EngineChange engine_change;
    edit_project(app, engine_change, [&](ProjectState& edited) {
        added = add_take_clips(edited.tracks, takes);
        engine_change.note_tracks.assign(added.tracks.begin(), added.tracks.end());
        engine_change.new_audio_files = added.audio;
        return added.count > 0;
    });
    // With no clip added, the selection, the focus and the status stay as they were.
    if (added.count == 0) return;
    app.selected_clip = added.last_id;
    app.performance_view.performance_focus_clip = added.last_id;
    app.status_text = "Performance recorded: " + std::to_string(added.count) + " clips";
}

}  // namespace velmora
