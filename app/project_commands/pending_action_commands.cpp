// Commands that replace the open project wait in one slot until the Unsaved
// Changes prompt, if the project has unsaved changes, lets them run.

#include <algorithm>
#include <utility>

#include "app/core/command_guard.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

constexpr std::int32_t kRepaintFramesAfterAction = 12;

// The prompt's answer lets the waiting command (or the exit) go ahead. The
// project is not marked clean here: the command marks it clean when it
// really replaces the project, so a command that is then cancelled (a closed
// folder picker) or fails leaves the unsaved changes protected.
void continue_after_prompt(DawApp& app) {
    app.show_unsaved_dialog = false;
    if (app.pending_exit) {
        app.pending_exit = false;
        app.exit_confirmed = true;
        // The program is leaving: a command that waited before the close was
        // asked for would only hold it up (an Open would pop up a folder
        // picker while the window goes away).
        app.pending_project_action.reset();
        return;
    }
    app.run_pending_project_action();
}

}  // namespace

void DawApp::request_project_action(PendingProjectAction action) {
    // A running recording's material counts among the changes to keep.
    end_recording();
    pending_project_action = std::move(action);
    if (dirty) show_unsaved_dialog = true;
}

void DawApp::run_project_action(const PendingProjectAction& action) {
    using Kind = PendingProjectAction::Kind;
    // A command that throws (memory running out while reading a file) ends
    // with a status text. Each reads everything before it replaces the open
    // project, which therefore stays as it was.
    const auto run = [&](const char* failed, auto command) {
        if (auto done = guard_command(command); !done) status_text = failed + done.error();
    };
    switch (action.kind) {
        case Kind::NewProject:
            run("New project failed: ", [&] {
                new_project();
                return Result<void>{};
            });
            return;
        case Kind::OpenDialog:
            run("Open failed: ", [&] { return open_project_dialog(); });
            return;
        case Kind::OpenPath:
            run("Open failed: ", [&] { return open_project_folder(action.path); });
            return;
        case Kind::ImportMidi:
            run("Import failed: ", [&] { return import_midi_command(); });
            return;
        case Kind::LoadTemplate:
            run("Template failed: ", [&] { return load_template(action.path); });
            return;
    }
}

void DawApp::run_pending_project_action() {
    if (!pending_project_action || show_unsaved_dialog) return;
    const PendingProjectAction action = std::move(*pending_project_action);
    pending_project_action.reset();
    run_project_action(action);
    // A native picker may have taken the keyboard focus and hidden frames.
    focus_requested = true;
    repaint_countdown = std::max(repaint_countdown, kRepaintFramesAfterAction);
}

void DawApp::unsaved_prompt_save_and_continue() {
    if (auto saved = save_project_command(); !saved) {
        // The prompt stays open with the command still waiting.
        status_text = "Save failed: " + saved.error();
        return;
    }
    continue_after_prompt(*this);
}

void DawApp::unsaved_prompt_discard() {
    // Leaving the program is the one case where the changes are really given
    // up at once.
    if (pending_exit) mark_clean();
    continue_after_prompt(*this);
}

void DawApp::unsaved_prompt_cancel() {
    pending_project_action.reset();
    show_unsaved_dialog = false;
    pending_exit = false;
}

}  // namespace velmora
