#pragma once
// What the roll itself does after it is painted: the ruler's seek and the
// keyboard column's audition; and which clip a frame shows.

#include <optional>
#include <vector>

#include "app/model/clip_location.h"
#include "app/piano_roll/piano_roll_frame.h"
#include "app/shell/daw_app.h"

namespace velmora {

// The place when it names an existing MIDI clip; none for an audio clip or a
// place out of range, which the roll shows as no clip.
std::optional<ClipLocation> shown_midi_clip(const std::vector<Track>& tracks, std::optional<ClipLocation> location);

// A primary click on the ruler moves the play cursor there, never before
// the clip's start.
void apply_ruler_seek(DawApp& app, const PianoRollFrame& frame);

// Sounds and silences the keyboard column's keys as the frame's pointer asks.
void apply_key_audition(DawApp& app, const PianoRollFrame& frame);

}  // namespace velmora
