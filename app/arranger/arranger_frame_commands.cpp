// What an arranger frame recorded, carried out once its canvas is drawn, so
// that nothing the frame painted changed under it.

#include "app/arranger/arranger_frame_commands.h"

#include <utility>

#include "app/arranger/arranger_menu_commands.h"
#include "app/arranger/arranger_tool_commands.h"
#include "app/arranger/clip_drag_commands.h"
#include "app/arranger/file_drop_commands.h"
#include "app/arranger/track_list_commands.h"
#include "app/shell/daw_app.h"
#include "app/shell/window_command_guard.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

// The header and clip menus' edits, after the selection changes.
void carry_out_menu_records(DawApp& app, const ArrangerInputRecords& records) {
    // The clip is found by its id, so this does not depend on track positions, which the two edits
    // below can shift.
    if (records.clip_delete) delete_clip_from_menu(app, *records.clip_delete);
    if (records.track_menu_action) carry_out_track_menu_action(app, *records.track_menu_action);
    // The header menu's Move Up and Move Down do not come this way; they arrive as a
    // track_menu_action.
    if (records.track_move) move_track(app, records.track_move->from, records.track_move->to);
}

void open_piano_roll(DawApp& app, const PianoRollOpening& opening) {
    app.piano_roll.piano_focus_beat = opening.focus_beat;
    app.window.central_view = CentralView::PianoRoll;
}

}  // namespace

// Takes the requests by value because it writes to them: the drag's start is filled in here and
// read further down. The blocks capture by reference, so they must run before this function
// returns.
void carry_out_arranger_frame(DawApp& app, ArrangerFrameRequests requests) {
    const ArrangerFrame& f = requests.frame;
    ArrangerFrameRecords& records = requests.records;
    if (records.seek_beat) seek_to_beat(app, *records.seek_beat);
    run_window_command(app, "Drop", [&] {
        handle_arranger_file_drops(app, f, requests.rows, requests.drop_pointer, requests.primary_released);
    });
    if (records.open_piano_roll) open_piano_roll(app, *records.open_piano_roll);
    run_window_command(app, "Arranger edit", [&] {
        if (const std::optional<ClipDragRequest>& drag = records.drag_request) {
            // The pointer position was recorded in the drawn frame's coordinates, so that frame's
            // origin and scale go with it. The result is kept in the records because
            // apply_arranger_records receives them below; this block must therefore stay ahead of
            // that call.
            records.drag_start = begin_clip_drag(app, drag->mode, drag->position, drag->clip.clip_id,
                                                 drag->clip.track, f.origin_x, f.pixels_per_beat, drag->shift);
        }
    });
    run_window_command(app, "Arranger tool", [&] {
        if (requests.slice) slice_clips_across_tracks(app, *requests.slice);
        if (requests.draw_clip) add_drawn_midi_clip(app, *requests.draw_clip);
    });
    run_window_command(app, "Arranger edit", [&] {
        carry_out_menu_choices(app, requests.input_records);
        // Points name their track and lane by index, so they are written before
        // carry_out_menu_records can delete or move a track. If track 1 went first, a point meant
        // for track 2 would land on the former track 3.
        apply_automation_point_writes(app, requests.input_records.automation_points);
        apply_arranger_records(app, records);
        carry_out_menu_records(app, requests.input_records);
        update_clip_drag(app, requests.drag_pointer, f, requests.rows);
    });
}

}  // namespace velmora
