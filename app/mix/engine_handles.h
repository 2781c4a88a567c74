#pragma once
// Everything the UI thread shares with the audio output, the render jobs and
// the MIDI input: single atomics for flags, counters, the playhead, the tempo
// and the meters, and values behind their own lock for larger data. The
// application holds the whole set through one shared handle, which playback,
// renders and MIDI input copy, so every holder sees the same values.
//
// Every atomic access is relaxed: each value stands alone, and nothing reads
// one to learn about another.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "app/mix/scheduled_audio_clip.h"
#include "app/core/locked.h"
#include "app/core/retired_handles.h"
#include "app/core/text_queue.h"
#include "app/media/audio_cache.h"
#include "app/mix/live_track_list.h"
#include "app/mix/meters.h"
#include "app/mix/performance_slot.h"
#include "app/mix/recording_state.h"
#include "app/mix/track_runtime.h"
#include "app/model/master_comp.h"
#include "app/model/node_route.h"

namespace velmora {

// The index value that means "no track".
inline constexpr std::size_t kNoTrack = std::numeric_limits<std::size_t>::max();

// A parameter waiting for a controller to be moved (MIDI learn).
struct MidiLearnTarget {
    std::size_t track = 0;
    std::uint32_t param_id = 0;

    bool operator==(const MidiLearnTarget&) const = default;
};

struct EngineHandles {
    // Playback must be silent (raised by stop and pause, lowered by start).
    std::atomic<bool> stop_flag{false};
    // Output callbacks executing right now; a stop waits for 0.
    std::atomic<std::size_t> callbacks_running{0};
    // Playback started from the beginning: the next block opens with the
    // all-notes-off controllers.
    std::atomic<bool> restart_flag{false};
    // The next output block is faded in.
    std::atomic<bool> fade_in_flag{false};
    std::atomic<float> test_tone_freq{440.0f};
    std::atomic<bool> test_tone_on{false};
    // The tempo in beats per minute, as the bits of a 32-bit float.
    std::atomic<std::uint32_t> tempo_bits{std::bit_cast<std::uint32_t>(120.0f)};
    std::atomic<std::uint64_t> playhead_samples{0};
    // Peak magnitude (0..1) of the last output block.
    std::atomic<float> output_peak{0.0f};

    Locked<MasterCompSettings> master_settings{default_master_comp_settings()};
    // The master compressor's running gain, carried from block to block.
    Locked<float> master_comp_state{1.0f};
    // The tracks live playback and MIDI input play, in track order; the UI
    // publishes a new list, never changes a published one
    // (live_track_exchange.h).
    Locked<LiveTrackListHandle> live_tracks;
    Locked<std::vector<TrackMixSettings>> track_mix_settings;
    Locked<std::vector<TrackMeterSlot>> meter_slots;
    // The track live MIDI plays; kNoTrack: none.
    std::atomic<std::size_t> midi_target_track{0};
    Locked<std::optional<MidiLearnTarget>> midi_learn_request;
    Locked<RecordingState> recording_state;
    Locked<AudioCache> audio_cache{new_audio_cache(kAppCacheBytes, kAppCacheEntries)};
    Locked<std::vector<ScheduledAudioClip>> clip_schedule;
    // Replaced by a fresh one at every playback start; the callback keeps its own handle.
    std::shared_ptr<AudioLoadStats> load_stats = std::make_shared<AudioLoadStats>();
    // The callback asks for a larger device buffer.
    std::atomic<bool> buffer_increase_requested{false};
    std::atomic<std::uint32_t> requested_buffer_frames{0};
    std::atomic<bool> underrun_flag{false};
    // The loop range in samples; both 0: no loop.
    std::atomic<std::uint64_t> loop_start_samples{0};
    std::atomic<std::uint64_t> loop_end_samples{0};
    Locked<std::vector<NodeRouteLink>> routes;
    PerformanceSlots performance_slots = std::make_shared<Locked<std::vector<SharedPerformanceSlot>>>();
    // Set: the arrangement sounds; clear: only launched clips do.
    std::atomic<bool> song_playing{false};
    // Texts of device stream errors, which may arrive on a real-time thread;
    // the UI thread takes and logs them (stream_errors.h).
    TextQueue stream_errors;
    // The main thread's alone: track lists, launched clips and clip paths
    // taken out of the lists above, until no block holds them
    // (retired_handles.h).
    RetiredHandles retired;

    float tempo() const { return std::bit_cast<float>(tempo_bits.load(std::memory_order_relaxed)); }
    void publish_tempo(float bpm) { tempo_bits.store(std::bit_cast<std::uint32_t>(bpm), std::memory_order_relaxed); }
};

}  // namespace velmora
