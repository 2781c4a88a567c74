// What the arranger's regions collected during a frame, carried out once the
// frame is drawn, and the two canvas tools that edit: Slice and Draw MIDI.

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "app/model/clip.h"
#include "app/shell/daw_app.h"
#include "app/arranger/arranger_tool_commands.h"
#include "app/engine_sync/track_activation_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/performance/slice_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/edit_project.h"

namespace velmora {

// The blocks run in a fixed order and each overwrites selected_clip and selected_track, so a drag
// start has the last word over a click, and a click over the rubber band.
void apply_arranger_records(DawApp& app, const ArrangerFrameRecords& records) {
    bool selection_changed = false;
    if (records.rubber_band_result && !records.rubber_band_result->empty()) {
        if (!app.arranger_view.box_select_additive) app.selected_clips.clear();
        for (const ClipRef& clip : *records.rubber_band_result) app.selected_clips.insert(clip.clip_id);
        // clips_in_band lists clips in track order, so the clip that becomes selected_clip is the
        // last one found on the highest track index.
        app.selected_clip = records.rubber_band_result->back().clip_id;
        app.selected_track = records.rubber_band_result->back().track;
        selection_changed = true;
    }
    if (records.clip_click) {
        if (!records.clip_click->additive) app.selected_clips.clear();
        app.selected_clips.insert(records.clip_click->clip.clip_id);
        app.selected_clip = records.clip_click->clip.clip_id;
        app.selected_track = records.clip_click->clip.track;
        selection_changed = true;
    }
    if (records.drag_start) {
        // Replaces a drag that still runs.
        app.arranger_view.clip_drag = records.drag_start;
        app.selected_clip = records.drag_start->clip_id;
        app.selected_track = records.drag_start->current_track;
        selection_changed = true;
    }
    // A click on a clip or a started drag has already set the track, so a row click in the same
    // frame must not replace it.
    if (records.track_click && !records.clip_click && !records.drag_start) {
        app.selected_track = *records.track_click;
        selection_changed = true;
    }
    if (selection_changed) {
        // Runs after every block above, so it sees the final selected_track and runs once however
        // many records came in.
        activate_selected_track(app, false);
        // The note indices belonged to the clip selected before.
        app.piano_roll.selected_notes.clear();
    }
    if (records.switch_to_move) app.arranger_view.arranger_tool = ArrangerTool::Move;
}

void slice_clips_across_tracks(DawApp& app, const SliceRequest& request) {
    // Taken before the split changes the project, but pushed only once a cut is certain.
    UndoSnapshot before = capture_undo_snapshot(app);
    const std::vector<ClipCut> cuts = split_clips_at_beat(app, request.first_track, request.last_track, request.beat);
    // Nothing cut: no undo entry, the redo stack and changed flag as they were.
    if (cuts.empty()) return;
    push_undo_snapshot(app, std::move(before));

    // Several clips on one track can be cut; each track is listed once, in order of its first cut.
    // Cuts on tracks 2, 2 and 3 give {2, 3}.
    std::vector<std::size_t> cut_tracks;
    for (const ClipCut& cut : cuts) {
        if (std::find(cut_tracks.begin(), cut_tracks.end(), cut.track) == cut_tracks.end()) {
            cut_tracks.push_back(cut.track);
        }
    }
    link_clip_follow_chain(app, cut_tracks);
    const std::uint64_t last_piece = cuts.back().new_id;
    app.selected_clips = {last_piece};
    app.selected_clip = last_piece;
    app.performance_view.performance_focus_clip = last_piece;
    // The request's ends come in either order, and subtracting the larger from the smaller would
    // wrap around. Tracks 5 and 3 give 5 - 3 + 1 = 3 lanes, which counts the lanes spanned, not
    // just those with a cut.
    const std::size_t lanes = std::max(request.first_track, request.last_track) -
                              std::min(request.first_track, request.last_track) + 1;
    char text[128];
    std::snprintf(text, sizeof text, "Sliced %zu clip(s) at %.2f beats across %zu lane(s)", cuts.size(),
                  static_cast<double>(request.beat), lanes);
    app.status_text = text;
}

void add_drawn_midi_clip(DawApp& app, const DrawClipRequest& request) {
    const std::uint64_t id = next_clip_id(app);
    const bool added = edit_project(app, UndoStep::Snapshot, EngineChange::none(), [&](ProjectState& edited) {
        // Checked against the state being edited, before the index is used.
        if (request.track >= edited.tracks.size()) return false;
        edited.tracks[request.track].clips.push_back(
            new_midi_clip(id, request.track, request.start, std::max(request.length, 0.25f), "MIDI Clip", {}));
        return true;
    });
    if (!added) return;
    // No notes yet, so the engine has nothing new to play.
    app.selected_clip = id;
    app.selected_track = request.track;
}

}  // namespace velmora
