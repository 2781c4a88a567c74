#include "app/shell/modal_windows_view.h"

#include "app/shell/daw_app.h"

namespace velmora {

void show_modal_windows(DawApp& app) {
    draw_unsaved_changes_window(app);
    // wired at merge: settings_window(app) while show_settings
    // wired at merge: the plug-in picker body while show_plugin_picker
    // wired at merge: the Import MIDI body while show_import_midi and midi_import
    draw_rename_windows(app);
    draw_project_info_window(app);
    draw_metadata_window(app);
    draw_about_window(app);
    draw_help_window(app);
    draw_shortcuts_window(app);
}

}  // namespace velmora
