#pragma once
// Performance takes becoming arranger clips: each take copies the clip that
// was launched, placed where the launch started and as long as it played.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "app/mix/recording_state.h"
#include "app/model/clip.h"
#include "app/model/piano_roll_note.h"
#include "app/model/track.h"

namespace velmora {

// No take is shorter than a quarter beat.
inline constexpr float kMinTakeClipBeats = 0.25f;

// Cuts the note to the window [start, end); false when nothing of it is
// left inside.
bool trim_note_to_window(PianoRollNote& note, float window_start, float window_end);

// The source clip copied to where the take started (not before beat 0), as
// long as the take (a one-shot clip no longer than itself); its notes move
// with it and are cut to the new clip. The copy is linked to nothing.
Clip build_take_clip(Clip source, std::size_t take_track, float start_beat, float end_beat, bool looping,
                     std::uint64_t new_id);

struct AddedTakeClips {
    std::set<std::size_t> tracks;  // those that received a clip
    bool audio = false;            // an audio clip was among them
    std::optional<std::uint64_t> last_id;
    std::size_t count = 0;
};

// A clip for every take whose source clip and track still exist, with ids
// from the first free one on; the other takes are dropped.
AddedTakeClips add_take_clips(std::vector<Track>& tracks, const std::vector<PerformanceTake>& takes);

}  // namespace velmora
