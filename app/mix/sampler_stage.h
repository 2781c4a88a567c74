#pragma once
// The built-in sampler's step of a track's block: the settings and the audio
// of its samples, the events it hears, and its voices. During playback the
// settings and audio are looked up for every block, so edits are heard at
// once; a render looks them up once and keeps them for the whole render.

#include <cstdint>
#include <span>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/track_events.h"
#include "app/mix/track_runtime.h"

namespace velmora {

// A sampler's settings with the decoded audio of each of its samples, in
// sample order (an empty entry: that sample is not cached).
struct SamplerSounds {
    SamplerStateHandle state;
    std::vector<SharedAudio> audio;
};

// The track's settings as they are now, with each sample's audio looked up
// once; waits for the locks (never called on the audio thread).
SamplerSounds resolve_sampler_sounds(TrackEngineState& track, Locked<AudioCache>& cache);

struct SamplerBlock {
    std::span<float> buffer;  // interleaved, added to
    std::size_t channels = 2;
    float sample_rate = 48000.0f;
    std::uint64_t block_start = 0;
    std::uint64_t block_end = 0;
    InstrumentEventSources events;
};

// Runs the track's sampler for the block. `heard` receives the events it
// played (cleared first; left empty when the settings were not had or hold no
// samples). With `fixed` the settings and audio are those; without, they are
// looked up now, only trying the locks: busy settings skip the block (live
// input stays queued), a busy cache leaves every sample's audio unknown.
// Busy voices skip the block too. Returns whether voices still sound.
bool run_sampler_block(const SamplerBlock& block, TrackEngineState& track, const SamplerSounds* fixed,
                       Locked<AudioCache>* cache, std::vector<MidiEvent>& heard,
                       std::vector<SharedAudio>& audio_scratch);

}  // namespace velmora
