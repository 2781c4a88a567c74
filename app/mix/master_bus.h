#pragma once
// The steps that finish an output block after the tracks are mixed: the
// audition tone, the master compressor and level, the one-block fade-in and
// the output peak meter. All run on the audio thread: none allocates, waits
// for a lock or logs.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/core/locked.h"
#include "app/model/master_comp.h"

namespace velmora {

// 10^(dB / 20).
float db_to_gain(float db);

// One-pole smoothing coefficient for a time in milliseconds (at least 0.1 ms).
float time_coefficient(float time_ms, float sample_rate);

// Compresses the interleaved block in place with one gain per frame, driven by
// the frame's peak across channels, and applies the output level. `envelope`
// is the running gain, carried from block to block.
void apply_master_compressor(std::span<float> block, std::size_t channels, float sample_rate,
                             const MasterCompSettings& settings, float& envelope);

// When `start_fade` is set, clears it and ramps the block's frames linearly
// from 1/frames up to 1, so playback never starts with a click.
void apply_fade_in_once(std::span<float> block, std::size_t channels, std::atomic<bool>& start_fade);

// The block's largest magnitude, clamped to 0..1, stored into `peak`.
void meter_peak_f32(std::span<const float> block, std::atomic<float>& peak);
void meter_peak_i16(std::span<const std::int16_t> block, std::atomic<float>& peak);
void meter_peak_u16(std::span<const std::uint16_t> block, std::atomic<float>& peak);

// Fills the block with the audition sine (0.2 amplitude) while `on` is set,
// otherwise with silence. The tone's phase is one process-wide value, kept
// from block to block and across playbacks; silence leaves it where it is.
void render_test_tone(std::span<float> block, std::size_t channels, float sample_rate,
                      const std::atomic<float>& frequency, const std::atomic<bool>& on);

// The master compressor and level of the output callback. It only tries the
// shared locks: with the settings lock busy the block keeps the settings of
// the previous block, and with the envelope lock busy the block still runs
// on the envelope this stage kept, leaving the shared one for the next block.
struct MasterStage {
    MasterCompSettings settings = default_master_comp_settings();
    float envelope = 1.0f;

    void apply(std::span<float> block, std::size_t channels, float sample_rate,
               Locked<MasterCompSettings>& shared_settings, Locked<float>& shared_envelope);
};

}  // namespace velmora
