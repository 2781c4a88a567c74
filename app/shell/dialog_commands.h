#pragma once
// What the rename windows, Project Info, Metadata and the info panel change
// in the application. Each edit of saved data marks the project changed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/model/project.h"
#include "app/shell/info_window_requests.h"
#include "app/shell/rename_dialogs_state.h"

namespace velmora {

struct DawApp;

// Rename Track's Apply: the selected track takes the trimmed
// rename_track_text ("Track renamed"); a blank text or no selected track
// changes nothing. No undo entry.
void apply_track_rename(DawApp& app);
// Rename Clip's Apply: the clip of rename_clip_target takes the trimmed
// rename_clip_text ("Clip renamed"); nothing when the text is blank or the
// track or clip is gone. No undo entry.
void apply_clip_rename(DawApp& app);
// The rename windows' Applies of one frame, in the order they were clicked.
void carry_out_rename_applies(DawApp& app, std::span<const RenameApply> applies);
// Project Info's key row: the key (none: unknown) and its mode. A change
// marks the project changed and reschedules the audio clips, whose pitch
// may follow the project key.
void set_project_key(DawApp& app, std::optional<std::uint8_t> key, bool minor);
// A Metadata field's new text; a change marks the project changed.
void set_project_metadata(DawApp& app, std::string ProjectState::*field, std::string text);
// The Metadata window's edits of one frame, in the order they were made.
void carry_out_metadata_edits(DawApp& app, std::span<const MetadataEdit> edits);
// The info panel's track list: the track becomes the selected one and,
// even when it already was, the one live MIDI input plays.
void select_track_from_info_panel(DawApp& app, std::size_t track);

}  // namespace velmora
