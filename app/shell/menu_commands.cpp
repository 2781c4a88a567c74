// The commands of the menu bar and the keys that share them: saves and
// exports that report failures in the status line, Transport > Play, and the
// Render items.

#include <string_view>
#include <type_traits>
#include <variant>

#include "app/shell/daw_app.h"
#include "app/project_commands/midi_commands.h"
#include "app/project_commands/project_save_commands.h"
#include "app/shell/menu_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"
#include "app/performance/auto_slice_commands.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/project_commands/project_rename_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/window_command_guard.h"
#include "app/transport/recording_commands.h"
#include "app/transport/transport_bar_commands.h"

namespace velmora {

namespace {

// The prefix and the error text are joined into one status line: the prefix "Save failed: " and
// the error "disk full" read "Save failed: disk full".
void report_failure(DawApp& app, std::string_view prefix, const Result<void>& outcome) {
    // On success the command left its own status.
    if (!outcome) app.status_text = std::string(prefix) + outcome.error();
}

// Each case returns and there is no default, so a value without a case does nothing, and a
// compiler that warns about unhandled enumerators can point out a newly added one.
void run_menu_command(DawApp& app, MenuCommand command) {
    switch (command) {
        case MenuCommand::RenameProject: begin_project_rename(app); return;
        case MenuCommand::Save: save_project_reporting(app); return;
        case MenuCommand::SaveAs: save_project_as_reporting(app); return;
        case MenuCommand::SaveNewVersion: save_new_version_reporting(app); return;
        case MenuCommand::ExportMidi: export_midi_reporting(app); return;
        case MenuCommand::Undo: undo(app); return;
        case MenuCommand::Redo: redo(app); return;
        case MenuCommand::Play: play_song_from_start(app); return;
        case MenuCommand::Stop: transport_stop(app); return;
        case MenuCommand::Record: toggle_recording(app); return;
    }
}

}  // namespace

void save_project_reporting(DawApp& app) { report_failure(app, "Save failed: ", save_project_command(app)); }

void save_project_as_reporting(DawApp& app) { report_failure(app, "Save failed: ", save_project_as(app)); }

void save_new_version_reporting(DawApp& app) { report_failure(app, "Save failed: ", save_new_version(app)); }

void export_midi_reporting(DawApp& app) { report_failure(app, "Export failed: ", export_midi_command(app)); }

void play_song_from_start(DawApp& app) {
    // While playing, playback goes on where it is; only the song joins in.
    set_song_playing(app, true);
    // A failed start is only reported; the set_song_playing call above is not taken back here.
    report_failure(app, "Play failed: ", play_from_start(app));
}

// Of the render settings only the format changes here; the others keep what they held.
void open_render_dialog(DawApp& app, ExportFormat format) {
    app.export_dialog.render_settings.export_format = format;
    app.export_dialog.show_export_dialog = true;
}

void carry_out_menu_request(DawApp& app, const MenuBarRequest& request) {
    if (!request) return;
    // An empty request has already returned, so request-> is valid here. The body holds app and
    // request by reference, so it must run before this call ends.
    run_window_command(app, request->caption, [&] {
        // The type held by the request picks the branch: an ExportFormat fails the first two tests
        // and reaches open_render_dialog. decay_t strips the const reference, without which no
        // comparison would match.
        std::visit(
            [&app](const auto& command) {
                using Command = std::decay_t<decltype(command)>;
                // if constexpr drops the branches of other types; with a plain if, every call
                // would have to compile for every type the request can hold.
                if constexpr (std::is_same_v<Command, MenuCommand>) {
                    run_menu_command(app, command);
                } else if constexpr (std::is_same_v<Command, PendingProjectAction>) {
                    request_project_action(app, command);
                } else if constexpr (std::is_same_v<Command, ExportFormat>) {
                    open_render_dialog(app, command);
                } else {
                    // Whatever type is left lands here, so a type added to the request needs its
                    // own branch above unless auto_slice_to_performance accepts it.
                    auto_slice_to_performance(app, command);
                }
            },
            request->command);
    });
}

}  // namespace velmora
