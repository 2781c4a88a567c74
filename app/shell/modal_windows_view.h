#pragma once
// The dialog windows. Each is a floating window shown while its flag in the
// application is set; its close button clears the flag. They do not block
// the rest of the window, and several may be open at once.

namespace velmora {

struct DawApp;

// Every dialog, once per frame, in a fixed order: Unsaved Changes,
// Settings, Plugin Picker, Import MIDI, the three rename windows, Project
// Info, Metadata, About, Help, Shortcuts.
void show_modal_windows(DawApp& app);

// "Save & Continue", "Discard" or "Cancel" for the project command or the
// exit waiting behind the prompt; its close button answers like Cancel.
void draw_unsaved_changes_window(DawApp& app);
// Rename Track, Rename Clip and Rename Project: Apply renames and closes;
// Enter in the field does not apply.
void draw_rename_windows(DawApp& app);
// Name, key (with its mode), tempo, time signature and sample rate.
void draw_project_info_window(DawApp& app);
// Artist, title, album, genre, year and comment, edited in place.
void draw_metadata_window(DawApp& app);
void draw_about_window(DawApp& app);
void draw_help_window(DawApp& app);
void draw_shortcuts_window(DawApp& app);

}  // namespace velmora
