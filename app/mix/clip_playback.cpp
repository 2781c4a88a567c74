#include "app/mix/clip_playback.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/count_math.h"
#include "app/mix/note_events.h"

namespace velmora {

namespace {

constexpr float kShortestTimeFactor = 0.01f;
constexpr float kShortestLoopBeats = 0.25f;
constexpr float kShortestNoteBeats = 0.01f;
constexpr std::uint64_t kSignedLimit = std::uint64_t{1} << 62;
constexpr std::uint64_t kExactDoubleLimit = std::uint64_t{1} << 53;

std::int32_t to_int32_saturating(double x) {
    if (std::isnan(x)) return 0;
    if (x <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (x >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(x);
}

float audio_sample(const DecodedAudio& audio, std::uint64_t frame, std::size_t channel, std::size_t channel_count) {
    const std::uint64_t index = frame * channel_count + channel;
    return index < audio.samples.size() ? audio.samples[index] : 0.0f;
}

// Frames [first, last) into a stereo buffer that holds them all. The same
// arithmetic as the general loop; a position inside the source skips the
// wrap, whose remainder would give the position back unchanged, and a time
// factor of exactly 1 skips the division by it.
template <bool kStretched>
void render_stereo_frames(float* out, const ScheduledAudioClip& clip, const DecodedAudio& audio,
                          std::size_t source_channels, std::uint64_t source_frames, double rate_ratio,
                          double time_factor, std::uint64_t block_start, std::uint64_t first, std::uint64_t last) {
    const double frame_total = static_cast<double>(source_frames);
    const std::size_t right_channel = source_channels == 1 ? 0 : 1;
    const float* source = audio.samples.data();
    for (std::uint64_t i = first; i < last; ++i) {
        // Below 2^62 the signed conversions (one instruction each) give the
        // same values as the unsigned ones of the general loop.
        const auto timeline = static_cast<std::int64_t>(block_start + i - clip.start_sample + clip.offset_samples);
        double position = static_cast<double>(timeline) * rate_ratio;
        if constexpr (kStretched) position /= time_factor;
        position = std::max(position, 0.0);
        if (!(position < frame_total)) position = std::fmod(position, frame_total);
        // In [0, frames) or NaN, which reads frame 0 as the general loop does.
        const std::uint64_t i0 = position > 0.0 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(position)) : 0;
        const float fraction = static_cast<float>(position - static_cast<double>(i0));
        const std::uint64_t i1 = std::min(i0 + 1, source_frames - 1);
        const float* a = source + i0 * source_channels;
        const float* b = source + i1 * source_channels;
        out[2 * i] += (a[0] + (b[0] - a[0]) * fraction) * clip.gain;
        out[2 * i + 1] += (a[right_channel] + (b[right_channel] - a[right_channel]) * fraction) * clip.gain;
    }
}

// Frames [first, last) of a clip read one source frame per output frame
// (same rate, no stretch): the position is a whole number, so the fraction
// is exactly 0 and the source frames are read in runs up to each repeat.
// The expression per sample is the general loop's with that fraction.
void render_unit_step_frames(float* out, const ScheduledAudioClip& clip, const DecodedAudio& audio,
                             std::size_t source_channels, std::uint64_t source_frames, std::uint64_t block_start,
                             std::uint64_t first, std::uint64_t last) {
    constexpr float kNoFraction = 0.0f;
    const std::size_t right_channel = source_channels == 1 ? 0 : 1;
    const float* source = audio.samples.data();
    const float gain = clip.gain;
    std::uint64_t source_frame = (block_start + first - clip.start_sample + clip.offset_samples) % source_frames;
    for (std::uint64_t i = first; i < last;) {
        const std::uint64_t run = std::min(last - i, source_frames - source_frame);
        // The source's last frame is its own next frame.
        const std::uint64_t paired = source_frame + run == source_frames ? run - 1 : run;
        const float* a = source + source_frame * source_channels;
        float* o = out + 2 * i;
        for (std::uint64_t k = 0; k < paired; ++k) {
            const float* b = a + source_channels;
            o[0] += (a[0] + (b[0] - a[0]) * kNoFraction) * gain;
            o[1] += (a[right_channel] + (b[right_channel] - a[right_channel]) * kNoFraction) * gain;
            a = b;
            o += 2;
        }
        if (paired < run) {
            o[0] += (a[0] + (a[0] - a[0]) * kNoFraction) * gain;
            o[1] += (a[right_channel] + (a[right_channel] - a[right_channel]) * kNoFraction) * gain;
        }
        i += run;
        source_frame = 0;
    }
}

}  // namespace

ClipReadRate clip_read_rate(const ScheduledAudioClip& clip, const DecodedAudio& audio, float sample_rate) {
    // A zero output rate would turn every position into NaN.
    return {static_cast<double>(audio.sample_rate) / static_cast<double>(at_least(sample_rate, 1.0f)),
            at_least(clip.time_factor, kShortestTimeFactor)};
}

void render_clip_block(std::span<float> buffer, std::size_t channels, const ScheduledAudioClip& clip,
                       const DecodedAudio& audio, std::uint64_t block_start, std::uint64_t block_end,
                       float sample_rate) {
    const std::uint64_t clip_end = add_saturating(clip.start_sample, clip.length_samples);
    if (block_end <= block_start) return;
    if (!(clip.start_sample < block_end && block_start < clip_end)) return;

    const std::size_t source_channels = std::max<std::size_t>(audio.channels, 1);
    const std::uint64_t source_frames = audio.samples.size() / source_channels;
    if (source_frames == 0) return;

    const ClipReadRate read_rate = clip_read_rate(clip, audio, sample_rate);
    const double rate_ratio = read_rate.rate_ratio;
    const double time_factor = read_rate.time_factor;

    const std::uint64_t first = std::max(block_start, clip.start_sample) - block_start;
    const std::uint64_t last = std::min(block_end, clip_end) - block_start;
    const bool small_timeline = add_saturating(block_end - clip.start_sample, clip.offset_samples) < kSignedLimit;
    if (channels == 2 && buffer.size() >= last * 2 && small_timeline) {
        // Whole timeline positions below 2^53 convert to double exactly, so
        // the general loop's remainder is the integer one.
        const bool exact_timeline =
            add_saturating(block_end - clip.start_sample, clip.offset_samples) < kExactDoubleLimit;
        if (rate_ratio == 1.0 && time_factor == 1.0 && exact_timeline) {
            render_unit_step_frames(buffer.data(), clip, audio, source_channels, source_frames, block_start, first,
                                    last);
            return;
        }
        const auto frames_of = time_factor == 1.0 ? render_stereo_frames<false> : render_stereo_frames<true>;
        frames_of(buffer.data(), clip, audio, source_channels, source_frames, rate_ratio, time_factor, block_start,
                  first, last);
        return;
    }
    for (std::uint64_t i = first; i < last; ++i) {
        const std::uint64_t at = block_start + i;
        const std::uint64_t timeline = add_saturating(at - clip.start_sample, clip.offset_samples);
        double position = clip_source_position(timeline, read_rate);
        // The source repeats from its first frame when the clip outlasts it.
        position = std::fmod(position, static_cast<double>(source_frames));
        const std::uint64_t i0 = floor_to_count(position);
        const float fraction = static_cast<float>(position - static_cast<double>(i0));
        const std::uint64_t i1 = std::min(i0 + 1, source_frames - 1);
        for (std::size_t c = 0; c < channels; ++c) {
            const std::uint64_t index = i * channels + c;
            if (index >= buffer.size()) break;
            const std::size_t source_channel = source_channels == 1 ? 0 : std::min(c, source_channels - 1);
            const float x0 = audio_sample(audio, i0, source_channel, source_channels);
            const float x1 = audio_sample(audio, i1, source_channel, source_channels);
            buffer[index] += (x0 + (x1 - x0) * fraction) * clip.gain;
        }
    }
}

std::uint64_t slot_play_samples(const PerformanceSlot& slot, double samples_per_beat) {
    if (slot.looping) return kUnboundedPlaySamples;
    const float beats = at_least(slot.clip.length_beats, kShortestLoopBeats);
    return std::max<std::uint64_t>(beats_to_sample(beats, samples_per_beat), 1);
}

float slot_loop_beats(const PerformanceSlot& slot) {
    const Clip& clip = slot.clip;
    const std::optional<float>& source = clip.is_midi ? clip.midi_source_beats : clip.audio_source_beats;
    return at_least(source.value_or(clip.length_beats), kShortestLoopBeats);
}

std::optional<ClipRenderItem> slot_audio_item(const PerformanceSlot& slot, double samples_per_beat,
                                              Locked<AudioCache>& cache) {
    if (slot.clip.is_midi || !slot.audio_path) return std::nullopt;
    SharedAudio audio;
    {
        auto locked = cache.try_lock();
        if (!locked) return std::nullopt;
        audio = (*locked)->get(*slot.audio_path);
    }
    if (!audio) return std::nullopt;

    const Clip& clip = slot.clip;
    ClipRenderItem item;
    item.clip.path = slot.audio_path;  // shares the handle; no text is copied
    item.clip.clip_id = clip.id;
    item.clip.track_index = slot.track;
    item.clip.start_sample = slot.start_sample;
    item.clip.length_samples = slot_play_samples(slot, samples_per_beat);
    item.clip.offset_samples = beats_to_sample(std::max(clip.audio_offset_beats, 0.0f), samples_per_beat);
    item.clip.gain = clip.audio_gain;
    item.clip.time_factor = at_least(clip.audio_time_mul, kShortestTimeFactor);
    item.clip.pitch_semitones = clip.audio_pitch_semitones;
    item.clip.stretch_mode = clip.audio_stretch_mode;
    item.clip.formant_scale = clip.audio_formant_scale;
    item.audio = std::move(audio);
    return item;
}

void slot_note_events(const PerformanceSlot& slot, std::uint64_t block_start, std::uint64_t block_end,
                      double samples_per_beat, std::vector<MidiEvent>& events) {
    events.clear();
    const Clip& clip = slot.clip;
    if (!clip.is_midi || clip.midi_notes.empty()) return;

    const std::uint64_t s = slot.start_sample;
    const std::uint64_t a = block_start;
    const std::uint64_t b = block_end;
    const std::uint64_t elapsed = a > s ? a - s : 0;
    const std::uint64_t block_length = b > a ? b - a : 0;
    // The slot was launched within one block length before this block: notes
    // it began in between are still owed their note-on.
    const bool catch_up = s < a && elapsed < std::max<std::uint64_t>(block_length, 1);
    const double loop = slot_loop_beats(slot);
    const double spb = samples_per_beat;
    const double until_end = static_cast<double>(b > s ? b - s : 0);
    // Without a positive tempo every repeat would land on the start sample;
    // one pass is all there is to play (and the repeat count is unbounded).
    const bool repeats = slot.looping && spb > 0.0;

    for (const PianoRollNote& note : clip.midi_notes) {
        const double rel = std::max(note.start_beats - clip.start_beats, 0.0f);
        const double len = at_least(note.length_beats, kShortestNoteBeats);
        std::int32_t first = 0;
        std::int32_t past_last = 1;
        if (repeats) {
            first = std::max(to_int32_saturating(std::floor((static_cast<double>(elapsed) / spb - rel) / loop)), 0);
            past_last = std::max(to_int32_saturating(std::ceil((until_end / spb - rel) / loop)), 0);
        }
        for (std::int64_t k = first; k < past_last; ++k) {
            const double w = repeats ? rel + static_cast<double>(k) * loop : rel;
            const std::uint64_t on = add_saturating(s, beats_to_sample(w, spb));
            std::uint64_t off = add_saturating(s, beats_to_sample(w + len, spb));
            if (on >= off) off = add_saturating(on, 1);
            if (catch_up && on < a && a < off && on >= s) {
                events.push_back(midi_note_on_at(0, note.midi_note, note.velocity, 0));
            }
            if (a <= on && on < b) {
                events.push_back(midi_note_on_at(0, note.midi_note, note.velocity, static_cast<std::uint32_t>(on - a)));
            }
            if (a <= off && off < b) {
                events.push_back(midi_note_off_at(0, note.midi_note, 0, static_cast<std::uint32_t>(off - a)));
            }
        }
    }
}

}  // namespace velmora
