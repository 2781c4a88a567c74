#pragma once
// The built-in sampler's sound engine: for one block it picks samples by the
// state's mode, starts and releases voices in time order, and renders every
// sounding voice into the track's buffer. Runs on the audio and render
// threads and allocates nothing once the voice list has its room.

#include <cstdint>
#include <span>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/sampler_voice.h"
#include "app/mix/track_runtime.h"
#include "app/model/quillsynth_state.h"
#include "app/plugins/midi_event.h"
#include "app/model/piano_roll_note.h"

namespace velmora {

// Plays one block of a track's sampler: `events` (in time order, offsets
// from block_start) start and release voices, then every sounding voice is
// rendered into `buffer` (interleaved, added to, never cleared here).
// `audio` holds the decoded audio of each sample of `state`, in sample order
// (an empty entry: that sample is not cached). With `render_voices` false
// (the audio could not be looked up) notes start nothing and the sounding
// voices wait, unmoved, for the next block; releases still apply. Returns
// whether voices are still sounding after the block.
bool render_instrument_block(std::span<float> buffer, std::size_t channels, float sample_rate,
                             std::uint64_t block_start, std::uint64_t block_end, std::span<const MidiEvent> events,
                             const QuillSynthState& state, std::span<const SharedAudio> audio, bool render_voices,
                             QuillSynthVoices& voices);

// Appends one voice for `sample` (index `sample_index` of `state`), or none
// when its audio has no frames. The oldest voice makes room at the cap.
void start_sampler_voice_with_gain(QuillSynthVoices& voices, const QuillSynthState& state, std::size_t sample_index,
                                   const QuillSynthSample& sample, const DecodedAudio& audio, float gain,
                                   std::uint8_t key, std::uint8_t velocity, std::uint64_t start_sample,
                                   float sample_rate);

inline void start_sampler_voice(QuillSynthVoices& voices, const QuillSynthState& state, std::size_t sample_index,
                                const QuillSynthSample& sample, const DecodedAudio& audio, std::uint8_t key,
                                std::uint8_t velocity, std::uint64_t start_sample, float sample_rate) {
    start_sampler_voice_with_gain(voices, state, sample_index, sample, audio, 1.0f, key, velocity, start_sample,
                                  sample_rate);
}

// Attack-decay-sustain level `seconds` after the note-on.
float envelope_level(const QuillSynthState& state, float seconds);

// Advances the Random mode's generator and returns its next value.
std::uint32_t step_sampler_rng(std::uint64_t& random_state);

// Renders `frames` frames of every voice from `block_start` on and removes
// the voices that have ended. `audio` holds the decoded audio of each sample
// of `state`, in sample order; an empty entry means the sample is not cached.
void render_sampler_voices(std::vector<SamplerVoice>& voices, const QuillSynthState& state,
                           std::span<const SharedAudio> audio, std::span<float> buffer, std::size_t channels,
                           float sample_rate, std::uint64_t block_start, std::size_t frames);

// A held (not yet released) voice of `key`.
inline bool voice_matches_key(const SamplerVoice& voice, std::uint8_t key) {
    return voice.key == key && !voice.release.has_value();
}

}  // namespace velmora
