#pragma once
// Clip commands on whole clips: cutting, removing, moving, linked copies,
// breaking links, renaming and cropping notes. Each change goes through the
// edit helper; the engine then learns what changed: MIDI edits re-sync the
// track's notes (and silence keys the cut or removed notes held), audio
// edits replace the running clip schedule.

#include "app/shell/daw_app.h"

namespace velmora {

// Cuts the clip at the beat into a left part (its id) and a right part
// with a new id, which is returned; none when the clip does not exist or
// the beat is within a twentieth of a beat of either edge. A looping MIDI
// clip's repeats are written out first, so both parts play what it
// played. Undo is the caller's (a slice cuts many clips in one step).
std::optional<std::uint64_t> split_clip_at(DawApp& app, std::uint64_t clip_id, float beat);

// Removes the clip from its track and returns it; the engine stops
// playing it.
std::optional<Clip> delete_clip(DawApp& app, std::uint64_t clip_id);

// Removes the clip and returns it; nothing else.
std::optional<Clip> take_clip(DawApp& app, std::uint64_t clip_id);

// Puts the clip on the track (clamped to the last one) at the beat (not
// before 0): appended when it changes track, in its place otherwise; the
// project counts as changed only when the clip really moved. The caller
// re-syncs both tracks' notes, and the engine's audio clips when a drag
// ends.
void move_clip_to_track(DawApp& app, std::uint64_t clip_id, std::size_t track, float beat);

// Linked copies in place of the clips (ids found nowhere are skipped),
// selected; the last one's track becomes the selected track.
void clone_clips(DawApp& app, std::span<const std::uint64_t> clip_ids);

// Breaks the clip's link to its copies and names it uniquely.
void make_clip_unique(DawApp& app, std::size_t track, std::uint64_t clip_id);

std::string unique_clip_name(const DawApp& app, std::size_t track, std::string_view base, std::uint64_t ignored_id);

std::uint64_t next_link_id(const DawApp& app);

// Opens the Rename Clip dialog on the clip.
void begin_clip_rename(DawApp& app, std::size_t track, std::uint64_t clip_id);

// Cuts the clip's notes to the window (the end of a MIDI clip resize).
void crop_midi_clip_notes(DawApp& app, std::uint64_t clip_id, float window_start, float window_length);

}  // namespace velmora
