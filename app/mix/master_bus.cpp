#include "app/mix/master_bus.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kToneAmplitude = 0.2f;

// The audition tone's phase, shared by every output stream of the process.
// Atomic only so that a second stream could never tear it; the output
// callback is its one writer.
std::atomic<float> g_tone_phase{0.0f};

// Largest |x| of the samples; NaN samples are passed over.
float peak_of(std::span<const float> samples) {
    float peak = 0.0f;
    for (float x : samples) peak = std::max(peak, std::fabs(x));
    return peak;
}

void store_peak(std::atomic<float>& peak, float value) {
    peak.store(std::min(std::max(value, 0.0f), 1.0f), std::memory_order_relaxed);
}

// The compressor's target gain for a frame peak above the threshold.
float target_gain(float peak, float threshold, float ratio) {
    const float over = std::max(peak / threshold, 1.0f);
    float gain = std::pow(over, 1.0f / ratio) / over;
    // An overload so large that it overflows (a threshold of almost no
    // signal) would give inf/inf; its limit is full reduction, or none at 1:1.
    if (std::isnan(gain)) gain = ratio > 1.0f ? 0.0f : 1.0f;
    return std::clamp(gain, 0.0f, 1.0f);
}

}  // namespace

float db_to_gain(float db) { return std::pow(10.0f, db / 20.0f); }

float time_coefficient(float time_ms, float sample_rate) {
    // Constants first: a NaN setting falls back to the minimum instead of spreading.
    const float seconds = std::max(0.0001f, std::max(0.1f, time_ms) / 1000.0f);
    return std::exp(-1.0f / (seconds * std::max(1.0f, sample_rate)));
}

void apply_master_compressor(std::span<float> block, std::size_t channels, float sample_rate,
                             const MasterCompSettings& settings, float& envelope) {
    if (block.empty()) return;
    const float level = std::min(2.0f, std::max(0.0f, settings.level));
    if (!settings.enabled) {
        if (level != 1.0f) {
            for (float& x : block) x *= level;
        }
        return;
    }

    const float threshold = db_to_gain(settings.threshold_db);
    const float ratio = std::max(1.0f, settings.ratio);
    const float attack = time_coefficient(settings.attack_ms, sample_rate);
    const float release = time_coefficient(settings.release_ms, sample_rate);
    const float makeup = db_to_gain(settings.makeup_db);
    const std::size_t frame_size = std::max<std::size_t>(channels, 1);

    for (std::size_t start = 0; start < block.size(); start += frame_size) {
        const auto frame = block.subspan(start, std::min(frame_size, block.size() - start));
        const float peak = peak_of(frame);
        const float gain = peak > threshold ? target_gain(peak, threshold, ratio) : 1.0f;
        const float coefficient = gain < envelope ? attack : release;
        envelope = gain + coefficient * (envelope - gain);
        const float factor = makeup * level * envelope;
        for (float& x : frame) x *= factor;
    }
}

void apply_fade_in_once(std::span<float> block, std::size_t channels, std::atomic<bool>& start_fade) {
    if (!start_fade.exchange(false, std::memory_order_relaxed)) return;
    const std::size_t frame_size = std::max<std::size_t>(channels, 1);
    const std::size_t frames = block.size() / frame_size;
    if (frames == 0) return;
    for (std::size_t f = 0; f < frames; ++f) {
        const float gain = static_cast<float>(f + 1) / static_cast<float>(frames);
        for (std::size_t c = 0; c < channels; ++c) block[f * channels + c] *= gain;
    }
}

void meter_peak_f32(std::span<const float> block, std::atomic<float>& peak) { store_peak(peak, peak_of(block)); }

void meter_peak_i16(std::span<const std::int16_t> block, std::atomic<float>& peak) {
    float largest = 0.0f;
    for (std::int16_t x : block) largest = std::max(largest, std::fabs(static_cast<float>(x) / 32767.0f));
    store_peak(peak, largest);
}

void meter_peak_u16(std::span<const std::uint16_t> block, std::atomic<float>& peak) {
    float largest = 0.0f;
    for (std::uint16_t x : block) {
        largest = std::max(largest, std::fabs(static_cast<float>(x) / 65535.0f * 2.0f - 1.0f));
    }
    store_peak(peak, largest);
}

void render_test_tone(std::span<float> block, std::size_t channels, float sample_rate,
                      const std::atomic<float>& frequency, const std::atomic<bool>& on) {
    const float hz = frequency.load(std::memory_order_relaxed);
    const bool tone_on = on.load(std::memory_order_relaxed);
    if (channels == 0) return;

    const float step = kTwoPi * hz / std::max(1.0f, sample_rate);
    float phase = g_tone_phase.load(std::memory_order_relaxed);
    for (std::size_t start = 0; start < block.size(); start += channels) {
        float value = 0.0f;
        if (tone_on) {
            value = std::sin(phase) * kToneAmplitude;
            phase = std::fmod(step + phase, kTwoPi);
            // A broken frequency must not leave the tone NaN for the rest of the process.
            if (!std::isfinite(phase)) phase = 0.0f;
        }
        const std::size_t end = std::min(start + channels, block.size());
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(start), block.begin() + static_cast<std::ptrdiff_t>(end),
                  value);
    }
    g_tone_phase.store(phase, std::memory_order_relaxed);
}

void MasterStage::apply(std::span<float> block, std::size_t channels, float sample_rate,
                        Locked<MasterCompSettings>& shared_settings, Locked<float>& shared_envelope) {
    // A busy settings lock keeps last block's copy: falling back to the
    // defaults would jump the output level for one block.
    if (auto held = shared_settings.try_lock()) settings = **held;

    if (auto held = shared_envelope.try_lock()) {
        envelope = **held;
        apply_master_compressor(block, channels, sample_rate, settings, envelope);
        **held = envelope;
        return;
    }
    // A busy envelope lock must not skip compression and level for a block:
    // run on the envelope kept from the previous block, and leave the shared
    // value to be brought up to date when its lock is free again.
    apply_master_compressor(block, channels, sample_rate, settings, envelope);
}

}  // namespace velmora
