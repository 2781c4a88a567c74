/*
 * Gives a new track's working lists their starting capacity while leaving them empty, so that
 * blocks within these sizes fill them without allocating.
 */
#include "app/mix/track_scratch.h"

#include "app/mix/track_runtime.h"

namespace velmora {

TrackScratch::TrackScratch() {
    track_buffer.reserve(kTrackOutputRoom);
    spare_buffer.reserve(kTrackOutputRoom);
    // This, the track buffers and sampler_audio must hold at least what fresh_scratch_room
    // reports, because make_room takes that as already present.
    plugin_buffer.reserve(kTrackOutputRoom * 2);
    note_positions.reserve(512);
    note_events.reserve(512);
    block_events.reserve(kBlockEventRoom);
    launched_events.reserve(512);
    played_events.reserve(kBlockEventRoom);
    sampler_events.reserve(kBlockEventRoom);
    pending_effect_changes.reserve(128);
    effect_in_peaks.reserve(64);
    effect_out_peaks.reserve(64);
    sampler_audio.reserve(128);
    effect_refs.reserve(64);
}

}  // namespace velmora
