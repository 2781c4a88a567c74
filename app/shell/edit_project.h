#pragma once
// Every command that changes saved data comes through here, so none can
// forget a step.

#include <optional>
#include <utility>

#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app.h"
#include "app/shell/daw_app_commands.h"
#include "app/engine_sync/engine_change.h"

namespace velmora {

// `change` edits the project and returns whether it changed anything; then
// the project is marked changed (autosave and the unsaved-changes prompt see
// it) and the engine learns what `engine_change` names: no other code
// publishes an edit to the engine. `change` may add to `engine_change` what
// it learns while it edits (which tracks took a copy, say). With
// UndoStep::Snapshot the state before the change becomes an undo entry, only
// when something changed: an edit that changed nothing leaves the history
// and the changed flag as they were. A change cut short by an exception may
// have done part of its work: that part is kept as a change (undoable,
// unsaved, heard) before the exception goes on.
template <class Change>
bool edit_project(DawApp& app, UndoStep undo, const EngineChange& engine_change, Change&& change) {
    std::optional<UndoSnapshot> before;
    if (undo == UndoStep::Snapshot) before = capture_undo_snapshot(app);
    bool changed = false;
    try {
        changed = change(app.project);
    } catch (...) {
        if (before) push_undo_snapshot(app, std::move(*before));
        mark_dirty(app);
        publish_engine_change(app, engine_change);
        throw;
    }
    if (!changed) return false;
    if (before) push_undo_snapshot(app, std::move(*before));
    mark_dirty(app);
    publish_engine_change(app, engine_change);
    return true;
}

template <class Change>
bool edit_project(DawApp& app, const EngineChange& engine_change, Change&& change) {
    return edit_project(app, UndoStep::NoSnapshot, engine_change, std::forward<Change>(change));
}

}  // namespace velmora
