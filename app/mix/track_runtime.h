#pragma once
// The engine-side handles of one track, shared between the UI and the audio
// side, and the mix's per-block working memory.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/mix/held_live_keys.h"
#include "app/mix/scheduled_audio_clip.h"
#include "app/core/locked.h"
#include "app/core/retired_handles.h"
#include "app/media/audio_cache.h"
#include "app/mix/note_index.h"
#include "app/mix/performance_slot.h"
#include "app/plugins/plugin_instance.h"
#include "app/mix/pending_param_change.h"
#include "app/mix/sampler_voice.h"
#include "app/mix/track_mixdown.h"
#include "app/mix/track_room.h"
#include "app/mix/track_scratch.h"
#include "app/model/automation.h"
#include "app/model/node_route.h"
#include "app/model/quillsynth_state.h"
#include "app/model/track.h"
#include "app/plugins/midi_event.h"

namespace velmora {

// Room the audio side keeps so that its lists never grow in the steady state
// (with kTrackOutputRoom and kMaxInstrumentChannels of track_scratch.h).
inline constexpr std::size_t kEffectMeterRoom = 16;
inline constexpr std::size_t kClipItemRoom = 16;
inline constexpr std::size_t kRouteRoom = 32;
inline constexpr std::size_t kLiveMidiRoom = 512;

// What the mix needs of a track's mixer strip.
struct TrackMixSettings {
    float level = 0.0f;
    bool muted = false;
    bool solo = false;

    bool operator==(const TrackMixSettings&) const = default;
};

inline TrackMixSettings default_track_mix() { return {}; }

// Immutable snapshots: the UI replaces the whole list, the audio side copies
// the handle, so a block never copies notes or lanes. A note list carries
// its index (note_index.h), made here on the UI side.
using LaneList = std::shared_ptr<const std::vector<AutomationLane>>;
using SamplerStateHandle = std::shared_ptr<const QuillSynthState>;

// (MIDI channel, controller) to plug-in parameter id, from MIDI learn.
using CcParamMap = std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint32_t>;

// A float meter stored as one relaxed atomic.
class AtomicLevel {
public:
    void store(float value) { value_.store(value, std::memory_order_relaxed); }
    float load() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<float> value_{0.0f};
};

// The part of a track's handles that every clone shares.
struct TrackEngineState {
    Locked<std::vector<bool>> effect_bypass;
    Locked<std::vector<MidiEvent>> live_midi;
    // Kept under live_midi's lock by whoever queues live events.
    HeldLiveKeys held_live_keys;
    Locked<NoteList> notes;
    Locked<CcParamMap> cc_param_map;
    AtomicLevel peak;
    AtomicLevel peak_left;
    AtomicLevel peak_right;
    Locked<LaneList> automation_lanes;
    Locked<std::vector<PendingParamChange>> pending_param_changes;
    std::atomic<std::uint32_t> idle_blocks{0};
    Locked<QuillSynthVoices> sampler_voices;
    std::atomic<bool> sampler_enabled{false};
    Locked<std::vector<float>> output;
    AtomicLevel activity_left;
    AtomicLevel activity_right;
    Locked<std::vector<float>> effect_in_meters;
    Locked<std::vector<float>> effect_out_meters;
    Locked<SamplerStateHandle> sampler_state;
    // The track's working lists in live playback, held by its task for the
    // whole block. The main thread takes the lock only to trade lists for
    // larger ones, made beforehand (track_room.h).
    Locked<TrackScratch> scratch;

    // The main thread's alone; the audio side never reads them.
    // Replaced notes, lanes and sampler settings, until no block holds them.
    RetiredHandles retired;
    // The block of playback the working lists are sized for, as the beats
    // it spans (block_span_beats), and the room they have.
    double planned_span_beats = 0.0;
    TrackRoom room = fresh_scratch_room();
};

// What a track's effect slots were built from: the effect paths, their CLAP
// ids and the channel count.
struct EffectChainKey {
    std::vector<std::string> paths;
    std::vector<std::optional<std::string>> clap_ids;
    std::size_t channels = 0;

    bool operator==(const EffectChainKey&) const = default;
};

// A key no other track's handles had in this run. It says which track the
// handles belong to when a whole track list comes back (undo and redo), so
// every track gets its own instances again whatever moved; never saved.
std::uint64_t fresh_track_runtime_key();

struct TrackRuntime {
    std::uint64_t key = fresh_track_runtime_key();
    std::optional<SharedPluginInstance> instrument;
    // One slot per effect of the track, in its order; a slot is empty where
    // the effect is built in or did not load.
    std::vector<std::optional<SharedPluginInstance>> effects;
    // The effect list the slots were last built for, when that build left a
    // slot empty: the same list would give the same chain, so it is not
    // loaded again until the list changes.
    std::optional<EffectChainKey> short_effect_chain;
    std::shared_ptr<TrackEngineState> state = std::make_shared<TrackEngineState>();
};

// Each handle's key, in track order.
std::vector<std::uint64_t> track_runtime_keys(const std::vector<TrackRuntime>& runtimes);

// Where the track whose handles have the key stands in `keys` (one per track,
// in track order); none when no track has it any more. Whatever holds a track
// across frames or commands holds its key and finds the track through here,
// so a track added, removed or moved meanwhile cannot put another track in
// its place.
std::optional<std::size_t> track_index_with_key(std::span<const std::uint64_t> keys, std::uint64_t key);

TrackRuntime new_track_runtime(const Track& track);
// Shares every handle with its source.
inline TrackRuntime clone_track_runtime(const TrackRuntime& runtime) { return runtime; }

// Takes every instrument and effect instance out of the handles (instrument
// first, then the effects in slot order, track by track); the slots are left
// empty. The caller decides when each may be prepared for unloading.
std::vector<SharedPluginInstance> take_out_plugin_instances(std::vector<TrackRuntime>& runtimes);

// The setters hand the engine a new snapshot; the one it replaces is parked
// in the track's `retired` list, never released where a block holds it.
// Notes and sampler settings come with working lists that have room for them.
void set_runtime_notes(TrackRuntime& runtime, const Track& track);
void set_runtime_automation(TrackRuntime& runtime, const Track& track);
void set_runtime_effect_bypass(TrackRuntime& runtime, const Track& track);
// Pushes the track's sampler settings into the engine and loads their sample
// files into the cache; `enabled`: the instrument is the built-in sampler.
void apply_quillsynth_state(TrackRuntime& runtime, const Track& track, bool enabled, Locked<AudioCache>& cache);
// Ends every sounding sampler voice, so notes started with settings that
// were just replaced do not go on with the old samples.
void silence_sampler_voices(TrackRuntime& runtime);
// Sizes the track's working lists and output for the stream's blocks, and
// for such a block anywhere in its notes, from now on also in the notes
// handed to it later. Called when playback is prepared, on the main thread.
void prepare_track_playback(TrackRuntime& runtime, const PlaybackBlock& block);

// One audio clip to play in the current block.
struct ClipRenderItem {
    ScheduledAudioClip clip;
    SharedAudio audio;
};

// The mix's working memory, owned by the output callback (one per stream).
struct MixState {
    std::vector<std::uint8_t> has_clips;  // bytes, not bits: tasks write their own entries at once
    std::vector<std::vector<ClipRenderItem>> clip_items;
    std::vector<std::vector<float>> instrument_scratch;
    std::vector<std::size_t> instrument_channels;
    std::vector<std::uint8_t> instrument_active;
    std::vector<float> route_envelopes;
    std::vector<TrackMixSettings> mix_settings;
    std::vector<SharedPerformanceSlot> slots;
    std::vector<NodeRouteLink> routes;
    // Each track's output buffer, held through the sidechain and the mixdown.
    std::vector<std::optional<Locked<std::vector<float>>::Guard>> held_outputs;
    std::vector<TrackSignal> signals;
};

MixState new_mix_state(std::size_t tracks, std::size_t frames);
void ensure_mix_state(MixState& state, std::size_t tracks, std::size_t frames);

// Callback counts and durations, for the transport bar.
struct AudioLoadStats {
    std::atomic<std::uint64_t> blocks{0};
    std::atomic<std::uint64_t> overruns{0};
    AtomicLevel last_ms;
    AtomicLevel peak_ms;
};

struct AudioLoadSnapshot {
    std::uint64_t blocks = 0;
    std::uint64_t overruns = 0;
    float last_ms = 0.0f;
    float peak_ms = 0.0f;
};

void record_callback_load(AudioLoadStats& stats, float duration_ms, bool over_budget);
AudioLoadSnapshot audio_load_snapshot(const AudioLoadStats& stats);

}  // namespace velmora
