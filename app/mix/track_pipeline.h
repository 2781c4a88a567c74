#pragma once
// One track's block, the same steps for live playback and the offline
// render: the block's notes, the instruments (the built-in sampler and/or a
// plug-in), the audio clips, the effect chain and the level. What only live
// playback has (live input, launched clips, meters, smart suspend) is behind
// `LiveParts`; the few steps the render does its own way are the render's
// flags of `BlockContext`.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "app/core/locked.h"
#include "app/mix/plugin_ref.h"
#include "app/mix/sampler_stage.h"
#include "app/mix/track_runtime.h"
#include "app/mix/track_scratch.h"

namespace velmora {

// What a block of live playback has beyond a render's block.
struct LiveParts {
    bool input = false;           // live MIDI input, queued parameter edits, MIDI-learn assignments
    bool launched_clips = false;  // clips launched from the performance view
    bool meters = false;          // peak, activity and per-effect meters
    bool smart_suspend = false;   // a silent track is skipped from its fourth idle block on
};

// The values of one block, the same for every track.
struct BlockContext {
    std::uint64_t block_start = 0;
    std::uint64_t block_end = 0;
    std::size_t frames = 0;
    std::size_t channels = 2;
    std::size_t len = 0;  // frames x channels
    float sample_rate = 48000.0f;
    double samples_per_beat = 24000.0;
    float block_beat = 0.0f;
    BlockTransport transport;
    bool restart = false;
    bool looped = false;
    // The render's first block when it starts mid-song in release mode: its
    // plug-in instruments hear every key of channel 0 released first.
    bool release_held_keys = false;
    // The render hands its effects the events of the track's instrument;
    // live effects hear none.
    bool effects_hear_events = false;
    bool any_solo = false;      // live: a track's mute and solo are read per block
    bool song_playing = false;  // live: the arrangement's notes and clips sound
    LiveParts live;
    Locked<AudioCache>* cache = nullptr;    // where sampler samples and launched audio are looked up each block
    std::atomic<bool>* rendered = nullptr;  // set by a track that made sound
};

// A block of `frames` frames from sample `start` on: its bounds, sizes and
// beat, everything else at its default.
BlockContext block_at(std::uint64_t start, std::size_t frames, std::size_t channels, float sample_rate,
                      double samples_per_beat);

// What one track's block plays.
struct TrackBlockInput {
    // The track's engine state: its sampler's voices, and what only live
    // playback reads (live input, queued edits, meters). None: no sampler.
    TrackEngineState* state = nullptr;
    PluginRef instrument;
    std::span<const PluginRef> effects;
    const NoteList* notes = nullptr;  // none: no notes this block
    std::span<const AutomationLane> lanes;
    const std::vector<bool>* bypass = nullptr;  // none: no effect bypassed
    const CcParamMap* learned = nullptr;        // MIDI-learn assignments; none: every controller is played
    bool sampler = false;                       // the built-in sampler plays
    const SamplerSounds* sampler_sounds = nullptr;  // fixed for a render; none: looked up each block
    std::span<const ClipRenderItem> clips;
    const SharedPerformanceSlot* slot = nullptr;  // the launched clip
    float level = 1.0f;
};

// Where one track's block goes.
struct TrackBlockOutput {
    std::vector<float>* output = nullptr;  // the post-fader block; none: not had, keeps its last block
    std::vector<float>& instrument_samples;
    std::size_t& instrument_channels;
    std::uint8_t& instrument_active;
};

void render_track_block(const BlockContext& block, const TrackBlockInput& input, TrackBlockOutput& output,
                        TrackScratch& scratch);

// A track that plays nothing this block: its output is `len` samples of silence.
void silence_track_output(std::vector<float>& output, std::size_t len);

}  // namespace velmora
