#pragma once
// Cutting a clip in two at a beat. Both parts keep every field of the clip
// (its link included); the right part gets a new id, a unique name and an
// audio offset that continues where the left part ends. A looping MIDI clip
// is written out first, so its parts play every repeat it played.

#include <cstdint>
#include <optional>
#include <utility>

#include "app/model/clip.h"
#include "app/model/project.h"

namespace velmora {

// No cut this close to either edge of a clip, and no part shorter.
inline constexpr float kSplitEdgeGuardBeats = 0.05f;
inline constexpr float kMinSplitPartBeats = 0.05f;
// A clip's end lies at least this far after its start when it is cut.
inline constexpr float kMinClipExtentBeats = 0.001f;
// A note piece must be longer than this to survive a cut.
inline constexpr float kMinNotePieceBeats = 0.01f;
// The shortest loop a cut or merged MIDI clip is given.
inline constexpr float kMinMidiSourceBeats = 0.25f;

// The stretch of beats a clip covers when it is cut: [start, end) with the
// start not before beat 0 and the end at least kMinClipExtentBeats later.
struct ClipCutSpan {
    float start = 0.0f;
    float end = 0.0f;
};
ClipCutSpan clip_cut_span(const Clip& clip);

// Whether a cut at the beat lies inside the span with kSplitEdgeGuardBeats to
// spare on each side (false for a beat that is not a number).
bool cut_fits_span(const ClipCutSpan& span, float beat);

// The left part (the clip's id) and the right part (`right_id`, the clip's
// name until the caller names it); none when the cut is too near an edge.
std::optional<std::pair<Clip, Clip>> split_clip_parts(const Clip& clip, float beat, std::uint64_t right_id);

// Cuts the clip with the id (the first one found) at the beat: the left part
// replaces it, the right part follows it in its track, named uniquely in the
// track, with a copy of the clip's launch settings. The right part's id, or
// none when there is no such clip or the cut is too near an edge.
std::optional<std::uint64_t> split_clip_in(ProjectState& project, std::uint64_t clip_id, float beat);

}  // namespace velmora
