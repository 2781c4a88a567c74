#pragma once
// The Unsaved Changes prompt and the project action or exit it holds back.

#include <cstdint>
#include <optional>

#include "app/project/pending_project_action.h"

namespace velmora {

// The prompt's answers; its close button answers Cancel.
enum class UnsavedAnswer : std::uint8_t { SaveAndContinue, Discard, Cancel };

struct UnsavedPromptState {
    bool show_unsaved_dialog = false;
    bool pending_exit = false;
    bool exit_confirmed = false;
    std::optional<PendingProjectAction> pending_project_action;
};

}  // namespace velmora
