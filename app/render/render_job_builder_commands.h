#pragma once
// The render range and the frozen tracks a render job is built from.

#include <cstddef>

#include "app/model/track.h"
#include "app/render/render_job.h"

namespace velmora {

struct BeatRange {
    float start = 0.0f;
    float end = 0.25f;
};

// From the settings' start and end: an end not after the start runs to the
// song's end (at least a quarter beat); Release adds the tail at the tempo.
BeatRange render_beat_range(float song_end_beats, float start_beats, float end_beats, RenderTailMode tail_mode,
                            float tail_seconds, float tempo_bpm);

// The mix job's track: muted tracks silent, and with any track soloed only
// the soloed ones audible.
RenderTrack build_render_track(bool any_soloed, std::size_t track_index, const Track& track);

}  // namespace velmora
