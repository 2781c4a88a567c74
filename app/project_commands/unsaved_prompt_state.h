#pragma once
// The Unsaved Changes prompt and the project action or exit it holds back.

#include <optional>

#include "app/project/pending_project_action.h"

namespace velmora {

struct UnsavedPromptState {
    bool show_unsaved_dialog = false;
    bool pending_exit = false;
    bool exit_confirmed = false;
    std::optional<PendingProjectAction> pending_project_action;
};

}  // namespace velmora
