#pragma once
// The edit history: whole-project snapshots taken before edits, and undo and
// redo trading the current state for the newest entry of the other stack.

#include "app/shell/daw_app.h"

namespace velmora {

// The selection, project name, tracks, tempo and launch settings as they
// are now.
UndoSnapshot capture_undo_snapshot(DawApp& app);

// Records the state before an edit: the oldest entry goes at the limit,
// the redo stack empties, the project counts as changed.
void push_undo_snapshot(DawApp& app);

void push_undo_snapshot(DawApp& app, UndoSnapshot before);

// Writes the entry back; each track gets its own engine handles again
// (handles of tracks that went retire their plug-ins), the engine gets
// the tracks, and the project counts as changed.
void restore_undo_snapshot(DawApp& app, UndoSnapshot snapshot);

// Each does nothing on an empty stack; otherwise "Undo" or "Redo" in the status.
void undo(DawApp& app);

void redo(DawApp& app);

}  // namespace velmora
