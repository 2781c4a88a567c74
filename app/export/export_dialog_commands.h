#pragma once
// The Export Audio window's commands: its range buttons, the output folder,
// starting a render, and collecting the render's result every frame.

#include "app/shell/daw_app.h"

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

}  // namespace velmora
