// The commands of the menu bar and the keys that share them: saves and
// exports that report failures in the status line, Transport > Play, and the
// Render items.

#include <string_view>

#include "app/shell/daw_app.h"
#include "app/project_commands/midi_commands.h"
#include "app/project_commands/project_save_commands.h"
#include "app/shell/menu_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

void report_failure(DawApp& app, std::string_view prefix, const Result<void>& outcome) {
    // On success the command left its own status.
    if (!outcome) app.status_text = std::string(prefix) + outcome.error();
}

}  // namespace

void save_project_reporting(DawApp& app) { report_failure(app, "Save failed: ", save_project_command(app)); }

void save_project_as_reporting(DawApp& app) { report_failure(app, "Save failed: ", save_project_as(app)); }

void save_new_version_reporting(DawApp& app) { report_failure(app, "Save failed: ", save_new_version(app)); }

void export_midi_reporting(DawApp& app) { report_failure(app, "Export failed: ", export_midi_command(app)); }

void play_song_from_start(DawApp& app) {
    // While playing, playback goes on where it is; only the song joins in.
    set_song_playing(app, true);
    report_failure(app, "Play failed: ", play_from_start(app));
}

void open_render_dialog(DawApp& app, ExportFormat format) {
    app.export_dialog.render_settings.export_format = format;
    app.export_dialog.show_export_dialog = true;
}

}  // namespace velmora
