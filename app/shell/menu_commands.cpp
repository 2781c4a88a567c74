// The commands of the menu bar and the keys that share them: saves and
// exports that report failures in the status line, Transport > Play, and the
// Render items.

#include <string_view>

#include "app/shell/daw_app.h"

namespace velmora {

namespace {

void report_failure(DawApp& app, std::string_view prefix, const Result<void>& outcome) {
    // On success the command left its own status.
    if (!outcome) app.status_text = std::string(prefix) + outcome.error();
}

}  // namespace

void DawApp::save_project_reporting() { report_failure(*this, "Save failed: ", save_project_command()); }

void DawApp::save_project_as_reporting() { report_failure(*this, "Save failed: ", save_project_as()); }

void DawApp::save_new_version_reporting() { report_failure(*this, "Save failed: ", save_new_version()); }

void DawApp::export_midi_reporting() { report_failure(*this, "Export failed: ", export_midi_command()); }

void DawApp::play_song_from_start() {
    // While playing, playback goes on where it is; only the song joins in.
    set_song_playing(true);
    report_failure(*this, "Play failed: ", play_from_start());
}

void DawApp::open_render_dialog(ExportFormat format) {
    render_settings.export_format = format;
    show_export_dialog = true;
}

}  // namespace velmora
