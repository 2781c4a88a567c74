#pragma once
// The reusable lists one track's block works in. Each track keeps its own,
// made before playback starts, so that no block ever has to create one.

#include <cstdint>
#include <vector>

#include "app/media/audio_cache.h"
#include "app/mix/pending_param_change.h"
#include "app/mix/plugin_ref.h"
#include "app/plugins/midi_event.h"

namespace velmora {

// Samples of a track's block that lists have room for before playback is
// prepared for a stream (4096 stereo frames).
inline constexpr std::size_t kTrackOutputRoom = 8192;
// The most output channels of a plug-in instrument the mix takes.
inline constexpr std::size_t kMaxInstrumentChannels = 16;

struct TrackScratch {
    TrackScratch();

    std::vector<float> track_buffer;
    std::vector<float> spare_buffer;
    std::vector<float> plugin_buffer;
    std::vector<std::uint32_t> note_positions;
    std::vector<MidiEvent> note_events;
    std::vector<MidiEvent> block_events;
    std::vector<MidiEvent> launched_events;
    std::vector<MidiEvent> played_events;
    std::vector<MidiEvent> sampler_events;
    std::vector<PendingParamChange> pending_effect_changes;
    std::vector<float> effect_in_peaks;
    std::vector<float> effect_out_peaks;
    std::vector<SharedAudio> sampler_audio;
    std::vector<PluginRef> effect_refs;
};

}  // namespace velmora
