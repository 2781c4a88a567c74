#include "app/mix/sampler_render.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/count_math.h"
#include "app/mix/note_events.h"

namespace velmora {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kSilentLevel = 0.0001f;
constexpr float kShortestTime = 0.0001f;  // seconds; keeps envelope divisions finite
constexpr float kSlowestModulation = 0.1f;  // Hz

float clamp_pan(float pan) {
    if (std::isnan(pan)) return 0.0f;
    return std::clamp(pan, -1.0f, 1.0f);
}

// The envelope's times and level as the state's values are read: held in
// locals by the loops, since their writes to the output might otherwise
// alias the state.
struct EnvelopeShape {
    float attack;
    float decay;
    float sustain;
};

inline EnvelopeShape envelope_shape(const QuillSynthState& state) {
    return {at_least(state.attack, kShortestTime), at_least(state.decay, kShortestTime), clamp_unit(state.sustain)};
}

inline float envelope_at(const EnvelopeShape& shape, float seconds) {
    if (!(seconds > 0.0f)) return 0.0f;
    if (seconds < shape.attack) return clamp_unit(seconds / shape.attack);
    if (seconds < shape.attack + shape.decay) {
        return clamp_unit(1.0f - (1.0f - shape.sustain) * (seconds - shape.attack) / shape.decay);
    }
    return shape.sustain;
}

inline float envelope_at(const QuillSynthState& state, float seconds) { return envelope_at(envelope_shape(state), seconds); }

std::uint64_t frame_count(const DecodedAudio& audio) {
    return audio.samples.size() / std::max<std::size_t>(audio.channels, 1);
}

float audio_sample(const DecodedAudio& audio, std::uint64_t frame, std::size_t channel, std::size_t channel_count) {
    const std::uint64_t index = frame * channel_count + channel;
    return index < audio.samples.size() ? audio.samples[index] : 0.0f;
}

double pitch_ratio(int semitones) { return std::exp2(static_cast<double>(semitones) / 12.0); }

bool any_voice_held(const std::vector<SamplerVoice>& voices) {
    return std::any_of(voices.begin(), voices.end(), [](const SamplerVoice& v) { return !v.release.has_value(); });
}

const DecodedAudio* audio_of(std::span<const SharedAudio> audio, std::size_t index) {
    return index < audio.size() ? audio[index].get() : nullptr;
}

// Starts sample `index` when its audio is cached; a missing sample plays nothing.
void start_if_cached(QuillSynthVoices& voices, const QuillSynthState& state, std::span<const SharedAudio> audio,
                     std::size_t index, float gain, std::uint8_t key, std::uint8_t velocity, std::uint64_t at,
                     float sample_rate) {
    if (const DecodedAudio* decoded = audio_of(audio, index)) {
        start_sampler_voice_with_gain(voices, state, index, state.samples[index], *decoded, gain, key, velocity, at,
                                      sample_rate);
    }
}

// Picks the sample(s) of one note-on by the state's mode and starts them.
void start_note(QuillSynthVoices& voices, const QuillSynthState& state, std::span<const SharedAudio> audio,
                std::uint8_t key, std::uint8_t velocity, std::uint64_t at, float sample_rate) {
    const std::size_t n = state.samples.size();
    switch (state.mode) {
        case QuillSynthMode::Random: {
            const std::size_t index = step_sampler_rng(voices.random_state) % n;
            start_if_cached(voices, state, audio, index, 1.0f, key, velocity, at, sample_rate);
            break;
        }
        case QuillSynthMode::Layer:
            for (std::size_t index = 0; index < n; ++index) {
                start_if_cached(voices, state, audio, index, 1.0f, key, velocity, at, sample_rate);
            }
            break;
        case QuillSynthMode::Sequential: {
            const std::size_t index = voices.sequence_counter % n;
            voices.sequence_counter += 1;
            start_if_cached(voices, state, audio, index, 1.0f, key, velocity, at, sample_rate);
            break;
        }
        case QuillSynthMode::Morph: {
            const float position = clamp_unit(state.morph) * static_cast<float>(n - 1);
            const std::size_t lo = std::min<std::uint64_t>(floor_to_count(position), n - 1);
            const std::size_t hi = std::min(lo + 1, n - 1);
            const float fraction = position - static_cast<float>(lo);
            start_if_cached(voices, state, audio, lo, clamp_unit(1.0f - fraction), key, velocity, at, sample_rate);
            if (hi != lo) start_if_cached(voices, state, audio, hi, clamp_unit(fraction), key, velocity, at, sample_rate);
            break;
        }
        case QuillSynthMode::Reorder: {
            // Only the fractional part of the shifted velocity counts; a
            // negative sum keeps its sign and lands on the first sample.
            const float shifted = static_cast<float>(velocity) / 127.0f + state.reorder;
            const float fraction = shifted - std::trunc(shifted);
            const std::uint64_t slot = floor_to_count(static_cast<double>(fraction * static_cast<float>(n)));
            const std::size_t index = std::min<std::uint64_t>(slot, n - 1);
            start_if_cached(voices, state, audio, index, 1.0f, key, velocity, at, sample_rate);
            break;
        }
    }
}

// Releases the held voices of `key` that had started by `at`.
void release_key(std::vector<SamplerVoice>& voices, const QuillSynthState& state, std::uint8_t key,
                 std::uint64_t at, float sample_rate) {
    const float rate = at_least(sample_rate, 1.0f);
    for (SamplerVoice& voice : voices) {
        if (!voice_matches_key(voice, key) || voice.start_sample > at) continue;
        voice.release = at;
        voice.release_level = envelope_level(state, static_cast<float>(at - voice.start_sample) / rate);
    }
}

// Frames [first, end) of a held voice at its sustain level: constant level
// and step, so the loop only reads, interpolates and adds. Returns the frame
// at which the voice's read position reached its end (or `end`).
std::size_t render_sustained_run(SamplerVoice& voice, const float* source, std::uint64_t source_frames,
                                 std::size_t source_channels, std::span<float> buffer, std::size_t channels,
                                 std::size_t first, std::size_t end, float gain, float left_gain, float right_gain) {
    double position = voice.position;
    const double step = voice.step;
    const double stop = voice.end;
    const std::uint64_t last_frame = source_frames - 1;
    end = std::min(end, buffer.size() / std::max<std::size_t>(channels, 1));
    // The loops run only while 0 <= position < end <= the source's frame
    // count, so the signed conversion (one instruction) gives the same frame.
    std::size_t i = first;
    if (channels == 2 && source_channels <= 2) {
        const std::size_t right_channel = source_channels == 1 ? 0 : 1;
        const float left = gain * left_gain;
        const float right = gain * right_gain;
        for (; i < end && position < stop && position >= 0.0; ++i) {
            const auto i0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(position));
            const std::uint64_t i1 = std::min(i0 + 1, last_frame);
            const float fraction = static_cast<float>(position - static_cast<double>(i0));
            const float* a = source + i0 * source_channels;
            const float* b = source + i1 * source_channels;
            buffer[i * 2] += left * (a[0] + (b[0] - a[0]) * fraction);
            buffer[i * 2 + 1] += right * (a[right_channel] + (b[right_channel] - a[right_channel]) * fraction);
            position += step;
        }
    } else {
        for (; i < end && position < stop && position >= 0.0; ++i) {
            const auto i0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(position));
            const std::uint64_t i1 = std::min(i0 + 1, last_frame);
            const float fraction = static_cast<float>(position - static_cast<double>(i0));
            for (std::size_t c = 0; c < channels; ++c) {
                const std::size_t sc = source_channels == 1 ? 0 : std::min(c, source_channels - 1);
                const float x0 = source[i0 * source_channels + sc];
                const float x1 = source[i1 * source_channels + sc];
                buffer[i * channels + c] += gain * (c == 0 ? left_gain : right_gain) * (x0 + (x1 - x0) * fraction);
            }
            position += step;
        }
    }
    voice.position = position;
    return i;
}

// Samples from `since` to `at` (at >= since) as a signed count, which
// converts to float in one instruction; a voice older than 2^63 samples
// does not exist.
inline std::int64_t elapsed(std::uint64_t at, std::uint64_t since) { return static_cast<std::int64_t>(at - since); }

// A voice's read position and constants held in locals while a loop runs,
// so the position does not go through memory on every frame.
struct StereoReader {
    const float* source;
    std::uint64_t last_frame;
    std::size_t source_channels;
    std::size_t right_channel;
    float amplitude;
    float left_gain;
    float right_gain;
    double position;
    double step;
    double end;

    // The source at the position, interpolated, scaled by `level` and added
    // to the stereo frame at `out`; then one step on.
    void add_frame(float* out, float level) {
        // The position lies in [0, end), so the signed conversion (one
        // instruction, unlike the unsigned one) gives the same frame.
        const auto i0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(position));
        const std::uint64_t i1 = std::min(i0 + 1, last_frame);
        const float fraction = static_cast<float>(position - static_cast<double>(i0));
        const float* a = source + i0 * source_channels;
        const float* b = source + i1 * source_channels;
        const float scaled = amplitude * level;
        out[0] += scaled * left_gain * (a[0] + (b[0] - a[0]) * fraction);
        out[1] += scaled * right_gain * (a[right_channel] + (b[right_channel] - a[right_channel]) * fraction);
        position += step;
    }
};

// A stereo voice without modulation or glide: its step is constant and its
// level follows the envelope alone, so the block splits into the frames
// before the release (attack and decay read per frame, then the sustain run)
// and the frames after it. Every value is computed as the general path
// computes it, so both paths give the same samples. The buffer holds every
// frame of the block.
void render_plain_stereo_voice(SamplerVoice& voice, const QuillSynthState& state, const float* source,
                               std::uint64_t source_frames, std::size_t source_channels, double rate_ratio,
                               std::span<float> buffer, float rate, std::uint64_t block_start, std::size_t frames,
                               float left_gain, float right_gain) {
    const EnvelopeShape shape = envelope_shape(state);
    const float attack_and_decay = shape.attack + shape.decay;
    const float release_seconds = at_least(state.release, kShortestTime);
    const float release_level = voice.release_level;
    const std::uint64_t start = voice.start_sample;
    voice.step = rate_ratio * voice.pitch;
    StereoReader reader{source,        source_frames - 1, source_channels, source_channels == 1 ? 0u : 1u,
                        voice.amplitude, left_gain,         right_gain,      voice.position,
                        voice.step,    voice.end};
    float* out = buffer.data();

    std::size_t i =
        start > block_start ? static_cast<std::size_t>(std::min<std::uint64_t>(start - block_start, frames)) : 0;
    std::size_t release_frame = frames;
    if (voice.release) {
        release_frame = *voice.release > block_start
                            ? static_cast<std::size_t>(std::min<std::uint64_t>(*voice.release - block_start, frames))
                            : 0;
    }

    for (; i < release_frame; ++i) {
        const float t = static_cast<float>(elapsed(block_start + i, start)) / rate;
        if (t > 0.0f && !(t < attack_and_decay)) {
            voice.position = reader.position;
            if (shape.sustain > kSilentLevel) {
                render_sustained_run(voice, source, source_frames, source_channels, buffer, 2, i, release_frame,
                                     voice.amplitude * shape.sustain, left_gain, right_gain);
            }
            reader.position = voice.position;
            i = release_frame;
            break;
        }
        const float level = envelope_at(shape, t);
        if (!(level > kSilentLevel)) continue;
        if (reader.position >= reader.end) break;
        reader.add_frame(out + 2 * i, level);
    }
    if (voice.release && reader.position < reader.end) {
        const std::uint64_t released = *voice.release;
        for (i = std::max(i, release_frame); i < frames; ++i) {
            const float since_release = static_cast<float>(elapsed(block_start + i, released)) / rate;
            const float level = clamp_unit(1.0f - since_release / release_seconds) * release_level;
            if (!(level > kSilentLevel)) continue;
            if (reader.position >= reader.end) break;
            reader.add_frame(out + 2 * i, level);
        }
    }
    voice.position = reader.position;
}

// Renders one voice into the block; returns whether it keeps sounding.
bool render_voice(SamplerVoice& voice, const QuillSynthState& state, std::span<const SharedAudio> audio,
                  std::span<float> buffer, std::size_t channels, float sample_rate, std::uint64_t block_start,
                  std::size_t frames) {
    if (voice.sample_index >= state.samples.size()) return false;
    const DecodedAudio* decoded = audio_of(audio, voice.sample_index);
    if (!decoded) return false;

    const float rate = at_least(sample_rate, 1.0f);
    const float release_seconds = at_least(state.release, kShortestTime);
    if (voice.release) {
        const float tail = release_seconds * rate;
        const std::uint64_t tail_samples =
            tail >= 18446744073709551616.0f ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(tail);
        if (block_start >= add_saturating(*voice.release, tail_samples)) return false;
    }

    const std::uint64_t source_frames = frame_count(*decoded);
    if (source_frames == 0) return false;
    const std::size_t source_channels = std::max<std::size_t>(decoded->channels, 1);
    const double rate_ratio = static_cast<double>(decoded->sample_rate) / static_cast<double>(rate);
    const float vibrato_rate = at_least(state.vibrato_rate, kSlowestModulation);
    const float tremolo_rate = at_least(state.tremolo_rate, kSlowestModulation);

    const float pan = clamp_pan(voice.pan);
    const float left_gain = channels >= 2 ? (1.0f - pan) * 0.5f : 1.0f;
    const float right_gain = channels >= 2 ? (1.0f + pan) * 0.5f : 1.0f;

    // Once a held voice reaches its sustain level with no modulation or glide
    // left, every frame has the same level and step: those frames take a
    // shorter path with the same arithmetic.
    const bool modulated = state.tremolo_depth > 0.0f || state.vibrato_depth > 0.0f;
    const float attack_and_decay = at_least(state.attack, kShortestTime) + at_least(state.decay, kShortestTime);
    const float sustain_level = clamp_unit(state.sustain);
    const float* source = decoded->samples.data();
    if (!modulated && voice.glide_remaining == 0 && channels == 2 && source_channels <= 2 &&
        buffer.size() >= frames * 2) {
        render_plain_stereo_voice(voice, state, source, source_frames, source_channels, rate_ratio, buffer, rate,
                                  block_start, frames, left_gain, right_gain);
        return voice.position < voice.end;
    }
    bool sustaining = false;

    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint64_t at = block_start + i;
        if (at < voice.start_sample) continue;
        const bool released = voice.release && at >= *voice.release;
        if (sustaining && !released && !modulated && voice.glide_remaining == 0) {
            // The run lasts until the release (or the block's end).
            std::size_t run_end = frames;
            if (voice.release && *voice.release < block_start + frames) {
                run_end = static_cast<std::size_t>(*voice.release - block_start);
            }
            if (sustain_level > kSilentLevel) {
                i = render_sustained_run(voice, source, source_frames, source_channels, buffer, channels, i, run_end,
                                         voice.amplitude * sustain_level, left_gain, right_gain);
            }
            i = std::max(i, run_end) - 1;
            continue;
        }
        const float t = static_cast<float>(at - voice.start_sample) / rate;
        if (!released && t > 0.0f && !(t < attack_and_decay)) sustaining = true;

        float level;
        if (voice.release && at >= *voice.release) {
            const float since_release = static_cast<float>(at - *voice.release) / rate;
            level = clamp_unit(1.0f - since_release / release_seconds) * voice.release_level;
        } else {
            level = envelope_at(state, t);
        }
        // A silent frame holds the voice where it is: a slow attack starts the
        // sample from its beginning once it becomes audible.
        if (!(level > kSilentLevel)) continue;

        if (state.tremolo_depth > 0.0f) {
            const float depth = state.tremolo_depth;
            level *= 1.0f - depth + (0.5f + 0.5f * std::sin(kTwoPi * tremolo_rate * t)) * depth;
        }
        if (voice.glide_remaining != 0) {
            voice.pitch += voice.glide_step;
            voice.glide_remaining -= 1;
        }
        double vibrato = 1.0;
        if (state.vibrato_depth > 0.0f) {
            vibrato = std::exp2(static_cast<double>(state.vibrato_depth * std::sin(kTwoPi * vibrato_rate * t) / 12.0f));
        }
        voice.step = rate_ratio * voice.pitch * vibrato;
        if (voice.position >= voice.end) continue;

        const std::uint64_t i0 = floor_to_count(voice.position);
        const std::uint64_t i1 = std::min(i0 + 1, source_frames - 1);
        const float fraction = static_cast<float>(voice.position - static_cast<double>(i0));
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t index = i * channels + c;
            if (index >= buffer.size()) break;
            const std::size_t source_channel = source_channels == 1 ? 0 : std::min(c, source_channels - 1);
            const float x0 = audio_sample(*decoded, i0, source_channel, source_channels);
            const float x1 = audio_sample(*decoded, i1, source_channel, source_channels);
            const float value = x0 + (x1 - x0) * fraction;
            const float channel_gain = c == 0 ? left_gain : right_gain;
            buffer[index] += voice.amplitude * level * channel_gain * value;
        }
        voice.position += voice.step;
    }
    return voice.position < voice.end;
}

}  // namespace

float envelope_level(const QuillSynthState& state, float seconds) { return envelope_at(state, seconds); }

std::uint32_t step_sampler_rng(std::uint64_t& random_state) {
    random_state = random_state * 6364136223846793005ull + 1ull;
    return static_cast<std::uint32_t>(random_state >> 32);
}

void start_sampler_voice_with_gain(QuillSynthVoices& voices, const QuillSynthState& state, std::size_t sample_index,
                                   const QuillSynthSample& sample, const DecodedAudio& audio, float gain,
                                   std::uint8_t key, std::uint8_t velocity, std::uint64_t start_sample,
                                   float sample_rate) {
    const std::uint64_t frames = frame_count(audio);
    if (frames == 0) return;
    const double frame_total = static_cast<double>(frames);
    const double position = static_cast<double>(clamp_unit(sample.start)) * frame_total;
    double end = static_cast<double>(clamp_unit(sample.end)) * frame_total;
    if (position >= end) end = std::min(position + 1.0, frame_total);

    const double target_pitch = pitch_ratio(int{key} - int{sample.root_note});
    const float rate = at_least(sample_rate, 1.0f);
    const double rate_ratio = static_cast<double>(audio.sample_rate) / static_cast<double>(rate);

    double pitch = target_pitch;
    double glide_step = 0.0;
    std::uint64_t glide_remaining = 0;
    if (state.portamento_ms > 0.0f && voices.has_last_note && (!state.legato || any_voice_held(voices.voices))) {
        pitch = pitch_ratio(int{voices.last_note} - int{sample.root_note});
        const float glide_frames = std::round(state.portamento_ms / 1000.0f * rate);
        glide_remaining = std::max<std::uint64_t>(floor_to_count(static_cast<double>(glide_frames)), 1);
        glide_step = (target_pitch - pitch) / static_cast<double>(glide_remaining);
    }

    const float velocity_unit = static_cast<float>(velocity) / 127.0f;
    const float amplitude = state.gain * sample.gain * clamp_unit(velocity_unit * velocity_unit) * gain;

    while (voices.voices.size() >= kMaxSamplerVoices) voices.voices.erase(voices.voices.begin());

    SamplerVoice voice;
    voice.key = key;
    voice.sample_index = sample_index;
    voice.start_sample = start_sample;
    voice.release = std::nullopt;
    voice.release_level = 1.0f;
    voice.position = position;
    voice.end = end;
    voice.pitch = pitch;
    voice.glide_step = glide_step;
    voice.glide_remaining = glide_remaining;
    voice.step = rate_ratio * pitch;
    voice.amplitude = amplitude;
    voice.pan = sample.pan;
    voices.voices.push_back(voice);
}

void render_sampler_voices(std::vector<SamplerVoice>& voices, const QuillSynthState& state,
                           std::span<const SharedAudio> audio, std::span<float> buffer, std::size_t channels,
                           float sample_rate, std::uint64_t block_start, std::size_t frames) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < voices.size(); ++i) {
        SamplerVoice& voice = voices[i];
        if (!render_voice(voice, state, audio, buffer, channels, sample_rate, block_start, frames)) continue;
        if (kept != i) voices[kept] = voice;
        ++kept;
    }
    voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(kept), voices.end());
}

bool render_instrument_block(std::span<float> buffer, std::size_t channels, float sample_rate,
                             std::uint64_t block_start, std::uint64_t block_end, std::span<const MidiEvent> events,
                             const QuillSynthState& state, std::span<const SharedAudio> audio, bool render_voices,
                             QuillSynthVoices& voices) {
    // Without the audio no sample is known: notes start nothing, but
    // releases still apply.
    const std::span<const SharedAudio> known = render_voices ? audio : std::span<const SharedAudio>();
    for (const MidiEvent& event : events) {
        const std::uint64_t at = add_saturating(block_start, event.sample_offset);
        if (event.kind == MidiEvent::Kind::NoteOn && event.velocity > 0) {
            start_note(voices, state, known, event.key, event.velocity, at, sample_rate);
            voices.has_last_note = true;
            voices.last_note = event.key;
        } else if (event.kind != MidiEvent::Kind::ControlChange) {
            release_key(voices.voices, state, event.key, at, sample_rate);
        }
    }

    // Unknown audio says nothing about whether a sample is still there, so
    // the sounding voices wait, unmoved, for the next block.
    if (render_voices) {
        const std::size_t frames = block_end > block_start ? static_cast<std::size_t>(block_end - block_start) : 0;
        render_sampler_voices(voices.voices, state, audio, buffer, channels, sample_rate, block_start, frames);
    }
    return !voices.voices.empty();
}

}  // namespace velmora
