#pragma once
// How a clip sounds on a track besides its instrument's notes: an audio clip
// read into the track's block, and a launched clip turned into that block's
// audio item or MIDI note events. Nothing here keeps state; every block
// recomputes positions from the clip's start and the block bounds.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/mix/scheduled_audio_clip.h"
#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/performance_slot.h"
#include "app/mix/track_runtime.h"
#include "app/plugins/midi_event.h"

namespace velmora {

// Play length of a looping launched clip: unbounded for any session.
inline constexpr std::uint64_t kUnboundedPlaySamples = 0x3fffffffffffffffull;

// How fast a clip reads its source: source frames per output frame at the
// device rate, and the stretch dividing it (at least 0.01).
struct ClipReadRate {
    double rate_ratio = 1.0;
    double time_factor = 1.0;
};
ClipReadRate clip_read_rate(const ScheduledAudioClip& clip, const DecodedAudio& audio, float sample_rate);

// The source position timeline frame `timeline` of the clip reads, before
// the source repeats; never negative (a NaN stays NaN).
inline double clip_source_position(std::uint64_t timeline, const ClipReadRate& rate) {
    const double position = static_cast<double>(timeline) * rate.rate_ratio / rate.time_factor;
    return position < 0.0 ? 0.0 : position;
}

// Adds the part of `clip` that falls in [block_start, block_end) into the
// interleaved `buffer`, repeating the audio when the clip outlasts it.
void render_clip_block(std::span<float> buffer, std::size_t channels, const ScheduledAudioClip& clip,
                       const DecodedAudio& audio, std::uint64_t block_start, std::uint64_t block_end,
                       float sample_rate);

// How long a launched clip sounds, in samples.
std::uint64_t slot_play_samples(const PerformanceSlot& slot, double samples_per_beat);

// Loop length of a launched clip in beats, at least a quarter beat.
float slot_loop_beats(const PerformanceSlot& slot);

// The launched audio clip as this block's item; none for a MIDI clip or when
// its audio is not to be had from the cache this block.
std::optional<ClipRenderItem> slot_audio_item(const PerformanceSlot& slot, double samples_per_beat,
                                              Locked<AudioCache>& cache);

// The launched MIDI clip's note events in [block_start, block_end), written
// into `events` (cleared first).
void slot_note_events(const PerformanceSlot& slot, std::uint64_t block_start, std::uint64_t block_end,
                      double samples_per_beat, std::vector<MidiEvent>& events);

}  // namespace velmora
