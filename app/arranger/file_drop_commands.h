#pragma once
// Files dropped on the arranger, from outside the program or from the file
// sidebar: audio files are decoded, measured and copied into the project on
// the import thread and become clips when they are in; a MIDI file is
// offered for import where it was dropped.

#include "app/shell/daw_app.h"

namespace velmora {

// Copies the file into the project's "audio" folder under a free name
// and appends an audio clip playing the copy to the track at the beat
// (not before 0), as long as the decoder delivers, selected. Errors:
// "Invalid track for dropped clip", "Invalid file name", the project
// folder's, the folder's or the copy's, and (copying nothing) a file
// with no playable audio or too large for memory, named in the text.
// No undo entry, no changed mark, no engine step: the caller's.
Result<void> drop_file_on_track(DawApp& app, std::size_t track, float beat, const std::filesystem::path& path);

// The frame's step: shows the import under way in the status line and
// adds each drop's clips once all its files are in.
void poll_file_drops(DawApp& app);

// The checks made before a dropped file's import; the import itself
// then runs on the import thread or, for drop_file_on_track, at once.
Result<DroppedAudioFile> prepare_file_drop(DawApp& app, std::size_t track, float beat,
                                           const std::filesystem::path& path);

// Appends the imported file's clip (selected, analysed) and hands its
// decoded audio to the engine's cache. Errors as drop_file_on_track's.
Result<void> add_dropped_clip(DawApp& app, const DroppedAudioFile& file, ImportedAudio imported);

// Adds a finished drop's clips as one undo step (the project changed, the
// engine told), or reports why a file was refused.
void finish_file_drop(DawApp& app, PendingFileDrop drop);

// Where a drop lands: under the pointer when it lies in the canvas (its
// row's track, else the selected one), else the selected track (the
// first when none) at the cursor.
std::pair<std::size_t, float> arranger_drop_target(const DawApp& app, const ArrangerFrame& frame,
                                                   const ArrangerRows& rows, std::optional<CanvasPoint> pointer);

// Files dropped from outside onto the track at the beat, half a beat
// apart in the order listed (an entry without a path keeps its place):
// audio files are imported in the background and become clips, all
// undone together (see poll_file_drops); the first MIDI file is offered
// for import at its beat; other files are skipped.
void drop_files_on_track(DawApp& app, std::span<const std::optional<std::string>> entries, std::size_t track,
                         float beat);

// The arranger's drop step: takes pending_file_drops and, at a pointer
// release, browser_drag_payload, and drops them where the pointer is.
void handle_arranger_file_drops(DawApp& app, const ArrangerFrame& frame, const ArrangerRows& rows,
                                std::optional<CanvasPoint> pointer, bool pointer_released);

}  // namespace velmora
