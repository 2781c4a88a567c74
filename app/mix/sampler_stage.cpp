#include "app/mix/sampler_stage.h"

#include "app/mix/sampler_render.h"

namespace velmora {

namespace {

// The settings for this block: the fixed ones, else the track's when their
// lock is free. They are an immutable snapshot: holding the handle for the
// block copies nothing, and an edit takes effect from the next block.
SamplerStateHandle block_settings(TrackEngineState& track, const SamplerSounds* fixed) {
    if (fixed) return fixed->state;
    if (auto locked = track.sampler_state.try_lock()) return **locked;
    return nullptr;
}

void look_up_samples(const QuillSynthState& state, AudioCache& cache, std::vector<SharedAudio>& audio) {
    for (const QuillSynthSample& sample : state.samples) audio.push_back(cache.get(sample.path));
}

// Each sample's audio looked up now; false when the cache is busy.
bool try_look_up_samples(const QuillSynthState& state, Locked<AudioCache>* cache, std::vector<SharedAudio>& audio) {
    audio.clear();
    if (!cache) return false;
    auto locked = cache->try_lock();
    if (!locked) return false;
    look_up_samples(state, **locked, audio);
    return true;
}

}  // namespace

SamplerSounds resolve_sampler_sounds(TrackEngineState& track, Locked<AudioCache>& cache) {
    SamplerSounds sounds;
    sounds.state = track.sampler_state.get();
    if (!sounds.state) return sounds;
    look_up_samples(*sounds.state, *cache.lock(), sounds.audio);
    return sounds;
}

bool run_sampler_block(const SamplerBlock& block, TrackEngineState& track, const SamplerSounds* fixed,
                       Locked<AudioCache>* cache, std::vector<MidiEvent>& heard,
                       std::vector<SharedAudio>& audio_scratch) {
    heard.clear();
    const SamplerStateHandle state = block_settings(track, fixed);
    if (!state || state->samples.empty()) return false;
    gather_instrument_events(block.events, heard);

    auto voices = track.sampler_voices.try_lock();
    if (!voices) return false;
    bool known = true;
    std::span<const SharedAudio> audio;
    if (fixed) {
        audio = fixed->audio;
    } else {
        known = try_look_up_samples(*state, cache, audio_scratch);
        audio = audio_scratch;
    }
    const bool sounding = render_instrument_block(block.buffer, block.channels, block.sample_rate, block.block_start,
                                                  block.block_end, heard, *state, audio, known, **voices);
    // The handles are not kept past the block.
    if (!fixed) audio_scratch.clear();
    return sounding;
}

}  // namespace velmora
