#pragma once
// Commands that replace the open project wait in one slot until the Unsaved
// Changes prompt, if the project has unsaved changes, lets them run.

#include "app/shell/daw_app.h"

namespace velmora {

void request_project_action(DawApp& app, PendingProjectAction action);

void run_project_action(DawApp& app, const PendingProjectAction& action);

// The frame's step: runs a pending action once no prompt holds it.
void run_pending_project_action(DawApp& app);

// The Unsaved Changes prompt's three answers.
void unsaved_prompt_save_and_continue(DawApp& app);

void unsaved_prompt_discard(DawApp& app);

void unsaved_prompt_cancel(DawApp& app);

// The answer the prompt recorded while it was drawn.
void answer_unsaved_prompt(DawApp& app, UnsavedAnswer answer);

}  // namespace velmora
