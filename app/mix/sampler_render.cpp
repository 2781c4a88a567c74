/*
 * Turns note events into voices and voices into sound, one block at a time. Events come first: a
 * note-on picks samples and appends voices, while a release stamps the held voices of its key with
 * a time and a level. Rendering then uses those absolute sample times to place starts and releases
 * inside the block, and drops voices that have run out. A voice with a constant step takes a
 * run-at-a-time path; tremolo, vibrato and glides go frame by frame. Both paths share the voice's
 * position, read origin and step count, which must agree whenever one hands over to the other.
 */
#include "app/mix/sampler_render.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "app/core/count_math.h"
#include "app/mix/note_events.h"
#include "app/mix/sampler_envelope.h"
#include "app/mix/sampler_read.h"

namespace velmora {

namespace {

constexpr float kTwoPi = 6.2831855f;
// Lower bound for both the vibrato and the tremolo rate.
constexpr float kSlowestModulation = 0.1f;  // Hz
// Frames whose levels one pass of a voice's envelope computes at a time.
constexpr std::size_t kLevelRun = 256;

// NaN becomes centre because std::clamp would pass it through, and both channel gains would then
// be NaN.
float clamp_pan(float pan) {
    if (std::isnan(pan)) return 0.0f;
    return std::clamp(pan, -1.0f, 1.0f);
}

// Integer division drops an incomplete last frame: 7 samples in stereo give 3 frames. A channel
// count of zero is treated as one, so the division is always defined.
std::uint64_t frame_count(const DecodedAudio& audio) {
    return audio.samples.size() / std::max<std::size_t>(audio.channels, 1);
}

// Reads past the end give silence. In stereo, frame 3 of channel 1 is index 3 x 2 + 1 = 7.
float audio_sample(const DecodedAudio& audio, std::uint64_t frame, std::size_t channel, std::size_t channel_count) {
    const std::uint64_t index = frame * channel_count + channel;
    return index < audio.samples.size() ? audio.samples[index] : 0.0f;
}

// Equal-tempered ratio: 12 semitones up gives 2.0, 12 down gives 0.5.
double pitch_ratio(int semitones) { return std::exp2(static_cast<double>(semitones) / 12.0); }

// A voice counts as held until a release time is set, so one still fading out does not make a
// legato note glide.
bool any_voice_held(const std::vector<SamplerVoice>& voices) {
    return std::any_of(voices.begin(), voices.end(), [](const SamplerVoice& v) { return !v.release.has_value(); });
}

// An index past the span and an empty handle both give null. An empty span therefore makes every
// note-on start nothing, which render_instrument_block relies on when the audio is unknown.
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
    // The state must hold at least one sample: the modes below take a remainder by n or use n - 1.
    // run_sampler_block returns early on an empty list.
    const std::size_t n = state.samples.size();
    switch (state.mode) {
        case QuillSynthMode::Random: {
            // The generator advances even when the chosen sample turns out not to be cached.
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
            // The counter moves on for each note-on, cached or not, so a sample that cannot play
            // still uses up its turn.
            const std::size_t index = voices.sequence_counter % n;
            voices.sequence_counter += 1;
            start_if_cached(voices, state, audio, index, 1.0f, key, velocity, at, sample_rate);
            break;
        }
        case QuillSynthMode::Morph: {
            // Linear crossfade between two neighbouring samples. With 3 samples and morph 0.75 the
            // position is 1.5, so samples 1 and 2 each start at gain 0.5. At morph 1.0 lo and hi
            // are both 2 and a single voice starts at full gain.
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
            // With 4 samples, velocity 64 and reorder 0.25 the sum is about 0.754, and 0.754 x 4 =
            // 3.02 picks sample 3. Velocity 127 with reorder 0 sums to exactly 1.0, whose fraction
            // is 0, so it picks sample 0.
            const float fraction = shifted - std::trunc(shifted);
            const std::uint64_t slot = floor_to_count(static_cast<double>(fraction * static_cast<float>(n)));
            // The cap keeps the index valid should the float product round up to n.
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
        // Voices already released are skipped, so their first release time and level stand. The
        // start check also keeps the unsigned subtraction below from wrapping.
        if (!voice_matches_key(voice, key) || voice.start_sample > at) continue;
        voice.release = at;
        // The fade starts from the level reached at this moment, so a key let go in mid-attack
        // does not jump to another level first.
        voice.release_level = envelope_level(state, static_cast<float>(at - voice.start_sample) / rate);
    }
}

// One block of a voice whose step holds still: its envelope taken a
// segment's run of frames at a time, and only the audible frames read.
struct SteadyVoice {
    // Held by reference, so the shape must outlive this object.
    const EnvelopeShape& shape;
    float rate;
    float release_level;
    float amplitude;
    VoiceRead read;
    VoiceOutput output;
    std::uint64_t steps;  // steps taken from the read's origin

    // Adds the `count` audible frames from `frame` on at `levels`; returns
    // false once the read has reached its end.
    bool read_frames(std::size_t frame, const float* levels, std::size_t count) {
        // add_voice_frames requires every step to lie before the end, so the run is trimmed first.
        // The step count grows only by the frames really read, and a short run tells the caller
        // that the source is used up.
        const std::size_t readable = steps_before_end(read, steps, count);
        add_voice_frames(read, output, frame, levels, amplitude, steps, readable);
        steps += readable;
        return readable == count;
    }

    // Frames [first, last) of `segment`, the first one `elapsed` samples
    // after the segment's event. A silent frame neither sounds nor moves
    // the read. Returns false once the read has reached its end.
    bool render_segment(EnvelopeSegment segment, std::uint64_t elapsed, std::size_t first, std::size_t last) {
        float levels[kLevelRun];
        if (const FlatLevel flat = flat_level(shape, segment); flat.flat) {
            // Written as a negated comparison so that a NaN level also counts as silent. Silence
            // is not the end of the read, hence true.
            if (!(flat.level > kSilentLevel)) return true;
            // One fill serves every run below, since no later run is longer than the first: 600
            // frames go as 256, 256 and 88.
            std::fill(levels, levels + std::min(kLevelRun, last - first), flat.level);
            for (std::size_t frame = first; frame < last; frame += kLevelRun) {
                if (!read_frames(frame, levels, std::min(kLevelRun, last - frame))) return false;
            }
            return true;
        }
        // A ramp's level only rises (attack) or only falls, so its audible
        // frames are one stretch: after the silent ones of a rise, before
        // those of a fall, which stay silent to the segment's end.
        const auto audible = [](float level) { return level > kSilentLevel; };
        const bool rising = !falls(segment);
        for (std::size_t frame = first; frame < last; frame += kLevelRun) {
            const std::size_t count = std::min(kLevelRun, last - frame);
            // The elapsed time is carried on by the frames already done, so the ramp continues
            // unbroken from run to run.
            segment_levels(shape, rate, release_level, segment, elapsed + (frame - first), count, levels);
            // The binary search is valid only because the levels are monotonic within a segment; a
            // segment that both rose and fell would need a linear scan.
            const float* from = rising ? std::partition_point(levels, levels + count, std::not_fn(audible)) : levels;
            const float* to = rising ? levels + count : std::partition_point(levels, levels + count, audible);
            const auto audible_frames = static_cast<std::size_t>(to - from);
            // The output frame shifts by the silent levels skipped: a run at frame 64 with one
            // silent level first begins adding at frame 65, while the read still continues from
            // its current step.
            if (audible_frames > 0 && !read_frames(frame + (from - levels), from, audible_frames)) return false;
            if (!rising && audible_frames < count) return true;
        }
        return true;
    }
};

// Frames [from, frames) of a voice whose step holds still for the block.
void render_steady_voice(SamplerVoice& voice, const EnvelopeShape& shape, const float* source,
                         std::uint64_t source_frames, std::size_t source_channels, const VoiceOutput& output,
                         float rate, double step, std::uint64_t block_start, std::size_t from, std::size_t frames) {
    // A new step starts a new run of positions from where the read is.
    if (step != voice.step) {
        // Positions are origin + steps x step, so changing the step alone would make the read
        // jump: after 100 steps of 1.0 from origin 0, a step of 2.0 would land at 200 instead of
        // going on from 100.
        voice.read_origin = voice.position;
        voice.steps_from_origin = 0;
        voice.step = step;
    }
    SteadyVoice steady{shape,
                       rate,
                       voice.release_level,
                       voice.amplitude,
                       {source, source_frames, source_channels, voice.read_origin, step, voice.end},
                       output,
                       voice.steps_from_origin};

    const std::uint64_t start = voice.start_sample;
    const auto frame_of = [&](std::uint64_t at) {
        // Maps an absolute time to a frame of this block, held to [0, frames]. With a block of 512
        // frames at 1000, time 1100 gives 100, time 900 gives 0 and time 2000 gives 512. The
        // comparison comes first because the subtraction is unsigned.
        return at > block_start ? static_cast<std::size_t>(std::min<std::uint64_t>(at - block_start, frames)) : 0;
    };
    // Without a release the held part reaches to the end of the block.
    const std::size_t release_frame = voice.release ? frame_of(*voice.release) : frames;
    std::size_t i = std::max(from, frame_of(start));
    bool reading = true;
    // Each pass renders one stretch of a held envelope segment, cut off at the release. The index
    // advances only by held_segment_frames, so that must return at least one frame for the loop to
    // finish.
    while (reading && i < release_frame) {
        const std::uint64_t elapsed = block_start + i - start;
        const EnvelopeSegment segment = held_segment(shape, rate, elapsed);
        const std::size_t last = i + held_segment_frames(shape, rate, segment, elapsed, release_frame - i);
        reading = steady.render_segment(segment, elapsed, i, last);
        i = last;
    }
    if (reading && voice.release) {
        i = std::max(i, release_frame);
        // The elapsed time counts from the release, not the note-on: a voice released at 900
        // enters a block at 1000 with 100 samples of its fade behind it. A release after this
        // block maps to `frames` and is left for a later one.
        if (i < frames) steady.render_segment(EnvelopeSegment::Release, block_start + i - *voice.release, i, frames);
    }
    // Both values are stored together: the count lets the next block carry on from the same
    // origin, and the position serves the end test and any later change of step.
    voice.steps_from_origin = steady.steps;
    voice.position = read_position(steady.read, steady.steps);
}

// Renders one voice into the block; returns whether it keeps sounding.
bool render_voice(SamplerVoice& voice, const QuillSynthState& state, std::span<const SharedAudio> audio,
                  std::span<float> buffer, std::size_t channels, float sample_rate, std::uint64_t block_start,
                  std::size_t frames) {
    // Returning false makes the caller remove the voice, so a voice ends here if its sample index
    // is no longer in the state, and just below if its audio is not cached.
    if (voice.sample_index >= state.samples.size()) return false;
    const DecodedAudio* decoded = audio_of(audio, voice.sample_index);
    if (!decoded) return false;

    const float rate = at_least(sample_rate, 1.0f);
    const EnvelopeShape shape = envelope_shape(state);
    if (voice.release) {
        const float tail = shape.release * rate;
        // Converting a float of 2^64 or more to a 64-bit integer is undefined, so a tail that long
        // becomes the largest count, and the saturating sum below cannot wrap.
        const std::uint64_t tail_samples =
            tail >= 18446744073709551616.0f ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(tail);
        // Tested once per block: a release at 48000 with a tail of 24000 samples removes the voice
        // in the first block starting at 72000 or later.
        if (block_start >= add_saturating(*voice.release, tail_samples)) return false;
    }

    const std::uint64_t source_frames = frame_count(*decoded);
    if (source_frames == 0) return false;
    const std::size_t source_channels = std::max<std::size_t>(decoded->channels, 1);
    // Source frames per output frame at the root pitch: 44100 Hz audio in a 48000 Hz block
    // advances by 0.91875.
    const double rate_ratio = static_cast<double>(decoded->sample_rate) / static_cast<double>(rate);
    const float vibrato_rate = at_least(state.vibrato_rate, kSlowestModulation);
    const float tremolo_rate = at_least(state.tremolo_rate, kSlowestModulation);

    const float pan = clamp_pan(voice.pan);
    // Linear pan: centre gives each side 0.5, and hard left gives 1 and 0. With a single output
    // channel pan is ignored and the gain is 1.
    const VoiceOutput output{buffer.data(), buffer.size(), channels, channels >= 2 ? (1.0f - pan) * 0.5f : 1.0f,
                             channels >= 2 ? (1.0f + pan) * 0.5f : 1.0f};
    const float* source = decoded->samples.data();

    // Without modulation or glide the step holds still: the whole block
    // takes the run-at-a-time path.
    const bool modulated = state.tremolo_depth > 0.0f || state.vibrato_depth > 0.0f;
    // A glide changes the step on each audible frame, so it needs the loop below until it has run
    // out, even without modulation.
    if (!modulated && voice.glide_remaining == 0) {
        render_steady_voice(voice, shape, source, source_frames, source_channels, output, rate,
                            rate_ratio * voice.pitch, block_start, 0, frames);
        return voice.position < voice.end;
    }

    // Frame by frame, each position from the one before.
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint64_t at = block_start + i;
        if (at < voice.start_sample) continue;
        // Seconds since the note-on, which also set the phase of tremolo and vibrato; each voice
        // therefore has its own modulation phase.
        const float t = static_cast<float>(at - voice.start_sample) / rate;

        float level;
        if (voice.release && at >= *voice.release) {
            const float since_release = static_cast<float>(at - *voice.release) / rate;
            level = release_ramp(shape, voice.release_level, since_release);
        } else {
            level = envelope_at(shape, t);
        }
        // Skipping here leaves both the glide and the read position where they were, matching the
        // steady path, where silent frames do not move the read.
        if (!(level > kSilentLevel)) continue;

        if (state.tremolo_depth > 0.0f) {
            const float depth = state.tremolo_depth;
            // The factor swings between 1 - depth and 1, so tremolo only lowers the level: depth
            // 0.5 moves it between 0.5 and 1.
            level *= 1.0f - depth + (0.5f + 0.5f * std::sin(kTwoPi * tremolo_rate * t)) * depth;
        }
        if (voice.glide_remaining != 0) {
            // The glide is linear in the pitch ratio, not in semitones.
            voice.pitch += voice.glide_step;
            voice.glide_remaining -= 1;
        }
        double vibrato = 1.0;
        if (state.vibrato_depth > 0.0f) {
            // The depth is in semitones: at depth 1 the ratio peaks at 2^(1/12), about 1.059.
            vibrato = std::exp2(static_cast<double>(state.vibrato_depth * std::sin(kTwoPi * vibrato_rate * t) / 12.0f));
        }
        voice.step = rate_ratio * voice.pitch * vibrato;
        if (voice.position < voice.end) {
            const std::uint64_t i0 = floor_to_count(voice.position);
            // The last source frame is its own neighbour, so interpolation holds its value there.
            // Elsewhere position 2.25 mixes 0.75 of frame 2 with 0.25 of frame 3.
            const std::uint64_t i1 = std::min(i0 + 1, source_frames - 1);
            const float fraction = static_cast<float>(voice.position - static_cast<double>(i0));
            for (std::size_t c = 0; c < channels; ++c) {
                const std::size_t index = i * channels + c;
                if (index >= buffer.size()) break;
                // A mono source feeds every output channel; otherwise outputs beyond the source's
                // channels repeat its last one.
                const std::size_t source_channel = source_channels == 1 ? 0 : std::min(c, source_channels - 1);
                const float x0 = audio_sample(*decoded, i0, source_channel, source_channels);
                const float x1 = audio_sample(*decoded, i1, source_channel, source_channels);
                const float value = x0 + (x1 - x0) * fraction;
                const float channel_gain = c == 0 ? output.left_gain : output.right_gain;
                buffer[index] += voice.amplitude * level * channel_gain * value;
            }
            voice.position += voice.step;
        }
        // A glide that ends leaves the step still for the rest of the block.
        if (!modulated && voice.glide_remaining == 0) {
            // The origin must be moved here by hand: voice.step is passed back unchanged, so
            // render_steady_voice sees no new step and would go on from the old origin. Rendering
            // resumes at i + 1 because frame i is already in the buffer.
            voice.read_origin = voice.position;
            voice.steps_from_origin = 0;
            render_steady_voice(voice, shape, source, source_frames, source_channels, output, rate, voice.step,
                                block_start, i + 1, frames);
            return voice.position < voice.end;
        }
    }
    // Keeps the run-at-a-time path correct if it takes over in a later block, where an equal step
    // would not trigger a new origin.
    voice.read_origin = voice.position;
    voice.steps_from_origin = 0;
    return voice.position < voice.end;
}

}  // namespace

float envelope_level(const QuillSynthState& state, float seconds) {
    return envelope_at(envelope_shape(state), seconds);
}

std::uint32_t step_sampler_rng(std::uint64_t& random_state) {
    // A linear congruential step modulo 2^64 through unsigned wrap-around. The upper half is
    // returned because the low bits of such a generator repeat after short periods.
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
    // The region is given as fractions of the sample: start 0.25 and end 0.75 of 1000 frames read
    // from 250 up to 750.
    const double position = static_cast<double>(clamp_unit(sample.start)) * frame_total;
    double end = static_cast<double>(clamp_unit(sample.end)) * frame_total;
    // An empty or reversed region is widened to one frame, but not past the audio. A start of 1.0
    // leaves position equal to end, so the voice is removed the first time it is rendered.
    if (position >= end) end = std::min(position + 1.0, frame_total);

    const double target_pitch = pitch_ratio(int{key} - int{sample.root_note});
    const float rate = at_least(sample_rate, 1.0f);
    const double rate_ratio = static_cast<double>(audio.sample_rate) / static_cast<double>(rate);

    double pitch = target_pitch;
    double glide_step = 0.0;
    std::uint64_t glide_remaining = 0;
    // A glide needs a previous note, and in legato mode also a voice still held when this one
    // starts.
    if (state.portamento_ms > 0.0f && voices.has_last_note && (!state.legato || any_voice_held(voices.voices))) {
        // The previous key is measured against this sample's own root note, so the glide begins at
        // that key's pitch whichever sample played it.
        pitch = pitch_ratio(int{voices.last_note} - int{sample.root_note});
        const float glide_frames = std::round(state.portamento_ms / 1000.0f * rate);
        // At least one frame, because the count divides the pitch difference below. 100 ms at
        // 48000 Hz gives 4800 frames, so a glide from 1.0 to 2.0 adds 1/4800 per frame.
        glide_remaining = std::max<std::uint64_t>(floor_to_count(static_cast<double>(glide_frames)), 1);
        glide_step = (target_pitch - pitch) / static_cast<double>(glide_remaining);
    }

    const float velocity_unit = static_cast<float>(velocity) / 127.0f;
    // Squaring makes soft notes much quieter: velocity 64 gives about 0.25, not 0.5.
    const float amplitude = state.gain * sample.gain * clamp_unit(velocity_unit * velocity_unit) * gain;

    while (voices.voices.size() >= kMaxSamplerVoices) voices.voices.erase(voices.voices.begin());

    SamplerVoice voice;
    voice.key = key;
    voice.sample_index = sample_index;
    voice.start_sample = start_sample;
    voice.release = std::nullopt;
    // Has no effect until release_key replaces it with the level reached.
    voice.release_level = 1.0f;
    voice.position = position;
    voice.end = end;
    voice.pitch = pitch;
    voice.glide_step = glide_step;
    voice.glide_remaining = glide_remaining;
    voice.step = rate_ratio * pitch;
    // Origin, position and step agree from the start, so the steady path can begin at step 0
    // without setting a new origin.
    voice.read_origin = position;
    voice.steps_from_origin = 0;
    voice.amplitude = amplitude;
    voice.pan = sample.pan;
    voices.voices.push_back(voice);
}

void render_sampler_voices(std::vector<SamplerVoice>& voices, const QuillSynthState& state,
                           std::span<const SharedAudio> audio, std::span<float> buffer, std::size_t channels,
                           float sample_rate, std::uint64_t block_start, std::size_t frames) {
    // Compacts in place: survivors move down over removed voices and keep their order. That order
    // matters because the voice cap evicts from the front, which must remain the oldest.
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
        // A note-on with velocity 0 falls through to the release branch, as MIDI defines it.
        if (event.kind == MidiEvent::Kind::NoteOn && event.velocity > 0) {
            // The last note is updated after the voices start, since a glide reads the previous
            // key from it. It is updated even when no sample could start.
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
        // All events of the block are applied before any sound is rendered; the sample times
        // stored in the voices put each change on its own frame. A block end at or before its
        // start renders zero frames.
        const std::size_t frames = block_end > block_start ? static_cast<std::size_t>(block_end - block_start) : 0;
        render_sampler_voices(voices.voices, state, audio, buffer, channels, sample_rate, block_start, frames);
    }
    return !voices.voices.empty();
}

}  // namespace velmora
