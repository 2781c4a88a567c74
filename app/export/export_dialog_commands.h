#pragma once
// The Export Audio window's commands: its range buttons, the output folder,
// starting a render, and collecting the render's result every frame.

#include "app/export/export_dialog_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/window_report.h"

namespace velmora {

// Runs every frame, the window open or not: the running render's
// progress, and a finished render's result taken into the status line
// (a success also closes the window). True when a result was taken.
bool collect_finished_render(DawApp& app);

// The project's end for the window's range: never below a quarter beat.
float export_song_end_beats(const DawApp& app);

// An end at or before 0 becomes the song end; a start below 0 becomes 0.
void repair_export_range(DawApp& app);

// "Use Loop": the loop range when both ends are set, else no change.
void use_loop_as_render_range(DawApp& app);

// "Full Song": from 0 to the song end.
void use_song_as_render_range(DawApp& app);

// "Choose Folder": a cancelled picker keeps the folder.
void choose_export_folder(DawApp& app);

// "Render": into export_folder, else the dialogs' start folder, else ".".
void render_from_export_dialog(DawApp& app);

// The frame's last step, before the window draws: takes a finished
// render's result into the status line whether the window shows or not
// (and asks for one more frame to show it), and repairs the range of a
// shown window.
void prepare_export_window(DawApp& app, FrameRequests& requests);

// Carries out the window's buttons of one frame, in the window's order.
void carry_out_export_dialog_requests(DawApp& app, const ExportDialogRequests& asked, FrameRequests& requests);

}  // namespace velmora
