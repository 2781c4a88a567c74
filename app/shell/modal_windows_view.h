#pragma once
// The dialog windows. Each is a floating window shown while its flag in the
// application is set; its close button clears the flag. They do not block
// the rest of the window, and several may be open at once.

#include <optional>
#include <vector>

#include "app/project_commands/unsaved_prompt_state.h"
#include "app/shell/info_window_requests.h"
#include "app/shell/info_windows_state.h"
#include "app/shell/rename_dialogs_state.h"

namespace velmora {

struct DawApp;

// Every dialog, once per frame, in a fixed order: Unsaved Changes,
// Settings, Plugin Picker, Import MIDI, the three rename windows, Project
// Info, Metadata, About, Help, Shortcuts.
void show_modal_windows(DawApp& app);

// "Save & Continue", "Discard" or "Cancel" for the project command or the
// exit waiting behind the prompt; its close button answers like Cancel.
// Returns the answer given in this frame, carried out by the caller.
std::optional<UnsavedAnswer> draw_unsaved_changes_window(DawApp& app);
// Rename Track, Rename Clip and Rename Project: Apply closes its window and
// is returned, for the caller to rename; Enter in the field does not apply.
std::vector<RenameApply> draw_rename_windows(DawApp& app);
// Name, key (with its mode), tempo, time signature and sample rate; returns
// the key chosen in this frame, for the caller to set.
std::optional<ProjectKeyChoice> draw_project_info_window(const DawApp& app, InfoWindowsState& windows);
// Artist, title, album, genre, year and comment; returns this frame's edits,
// for the caller to carry out.
std::vector<MetadataEdit> draw_metadata_window(InfoWindowsState& windows, const ProjectState& project);
void draw_about_window(DawApp& app);
void draw_help_window(DawApp& app);
void draw_shortcuts_window(DawApp& app);

}  // namespace velmora
