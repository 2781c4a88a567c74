#pragma once
// The main window's keyboard shortcuts: selection, note and clip nudges, and
// the global commands.

#include "app/shell/daw_app.h"
#include "app/shell/shortcuts.h"

namespace velmora {

// The frame's keys (none while a text field has the keyboard): selection,
// the selected notes' or the focused clip's nudge and deletion, then the
// global commands.
void handle_shortcuts(DawApp& app, const ShortcutKeys& keys);

// Each true when its keys acted, which ends the frame's shortcuts.
bool handle_selection_keys(DawApp& app, const ShortcutKeys& keys);

bool handle_note_keys(DawApp& app, const ShortcutKeys& keys);

bool handle_clip_nudge_keys(DawApp& app, const ShortcutKeys& keys);

void handle_command_keys(DawApp& app, const ShortcutKeys& keys);

// The selected notes of the focused clip removed, or moved (not before
// beat 0, keys within 0..127), as one undo step each.
void delete_selected_notes(DawApp& app);

void nudge_selected_notes(DawApp& app, const NoteNudge& nudge);

// The focused clip moved along its track or to the next one, its notes
// with it, as one undo step; a move that changes nothing leaves no trace.
void nudge_selected_clip(DawApp& app, const ClipNudge& nudge);

// The selected clips (else the focused one) deleted as one undo step.
void delete_selected_clips(DawApp& app);

// Space: ends a recording, else plays or pauses as the Play button does.
void press_space_key(DawApp& app);

}  // namespace velmora
