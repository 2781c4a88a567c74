#pragma once
// The commands of the menu bar and the keys that share them: saves and
// exports that report failures in the status line, Transport > Play, and the
// Render items.

#include "app/shell/daw_app.h"
#include "app/shell/menu_bar_requests.h"

namespace velmora {

// Saves and exports with a failure as "Save failed: " or "Export failed: "
// and why in the status.
void save_project_reporting(DawApp& app);

void save_project_as_reporting(DawApp& app);

void save_new_version_reporting(DawApp& app);

void export_midi_reporting(DawApp& app);

// Transport > Play: the song plays from beat 0; while playing, only the
// song joins in.
void play_song_from_start(DawApp& app);

// The Render items: the Export Audio dialog opens with the format chosen.
void open_render_dialog(DawApp& app, ExportFormat format);

// Runs the item the menu row recorded, if any, through the window's command
// guard: a failure becomes "<caption> failed: <reason>" in the status.
void carry_out_menu_request(DawApp& app, const MenuBarRequest& request);

}  // namespace velmora
