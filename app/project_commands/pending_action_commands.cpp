// Commands that replace the open project wait in one slot until the Unsaved
// Changes prompt, if the project has unsaved changes, lets them run.

#include <algorithm>
#include <utility>

#include "app/core/command_guard.h"
#include "app/shell/daw_app.h"
#include "app/project_commands/midi_commands.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/project_commands/project_open_commands.h"
#include "app/project_commands/project_save_commands.h"
#include "app/project_commands/template_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/transport/recording_commands.h"

namespace velmora {

namespace {

constexpr std::int32_t kRepaintFramesAfterAction = 12;

// The prompt's answer lets the waiting command (or the exit) go ahead. The
// project is not marked clean here: the command marks it clean when it
// really replaces the project, so a command that is then cancelled (a closed
// folder picker) or fails leaves the unsaved changes protected.
void continue_after_prompt(DawApp& app) {
    app.unsaved_prompt.show_unsaved_dialog = false;
    if (app.unsaved_prompt.pending_exit) {
        app.unsaved_prompt.pending_exit = false;
        app.unsaved_prompt.exit_confirmed = true;
        // The program is leaving: a command that waited before the close was
        // asked for would only hold it up (an Open would pop up a folder
        // picker while the window goes away).
        app.unsaved_prompt.pending_project_action.reset();
        return;
    }
    run_pending_project_action(app);
}

}  // namespace

void request_project_action(DawApp& app, PendingProjectAction action) {
    // A running recording's material counts among the changes to keep.
    end_recording(app);
    app.unsaved_prompt.pending_project_action = std::move(action);
    if (app.dirty) app.unsaved_prompt.show_unsaved_dialog = true;
}

void run_project_action(DawApp& app, const PendingProjectAction& action) {
    using Kind = PendingProjectAction::Kind;
    // A command that throws (memory running out while reading a file) ends
    // with a status text. Each reads everything before it replaces the open
    // project, which therefore stays as it was.
    const auto run = [&](const char* failed, auto command) {
        if (auto done = guard_command(command); !done) app.status_text = failed + done.error();
    };
    switch (action.kind) {
        case Kind::NewProject:
            run("New project failed: ", [&] {
                new_project(app);
                return Result<void>{};
            });
            return;
        case Kind::OpenDialog: run("Open failed: ", [&] { return open_project_dialog(app); }); return;
        case Kind::OpenPath: run("Open failed: ", [&] { return open_project_folder(app, action.path); }); return;
        case Kind::ImportMidi: run("Import failed: ", [&] { return import_midi_command(app); }); return;
        case Kind::LoadTemplate: run("Template failed: ", [&] { return load_template(app, action.path); }); return;
    }
}

void run_pending_project_action(DawApp& app) {
    if (!app.unsaved_prompt.pending_project_action || app.unsaved_prompt.show_unsaved_dialog) return;
    const PendingProjectAction action = std::move(*app.unsaved_prompt.pending_project_action);
    app.unsaved_prompt.pending_project_action.reset();
    run_project_action(app, action);
    // A native picker may have taken the keyboard focus and hidden frames.
    app.window.focus_requested = true;
    app.window.repaint_countdown = std::max(app.window.repaint_countdown, kRepaintFramesAfterAction);
}

void unsaved_prompt_save_and_continue(DawApp& app) {
    if (auto saved = save_project_command(app); !saved) {
        // The prompt stays open with the command still waiting.
        app.status_text = "Save failed: " + saved.error();
        return;
    }
    continue_after_prompt(app);
}

void unsaved_prompt_discard(DawApp& app) {
    // Leaving the program is the one case where the changes are really given
    // up at once.
    if (app.unsaved_prompt.pending_exit) mark_clean(app);
    continue_after_prompt(app);
}

void unsaved_prompt_cancel(DawApp& app) {
    app.unsaved_prompt.pending_project_action.reset();
    app.unsaved_prompt.show_unsaved_dialog = false;
    app.unsaved_prompt.pending_exit = false;
}

void answer_unsaved_prompt(DawApp& app, UnsavedAnswer answer) {
    switch (answer) {
        case UnsavedAnswer::SaveAndContinue:
            // A failed save keeps the prompt open, the request waiting and
            // the reason in the status.
            unsaved_prompt_save_and_continue(app);
            return;
        case UnsavedAnswer::Discard: unsaved_prompt_discard(app); return;
        case UnsavedAnswer::Cancel: unsaved_prompt_cancel(app); return;
    }
}

}  // namespace velmora
