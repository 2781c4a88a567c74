#include "app/live/output_callbacks.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <type_traits>

#include "app/live/stream_errors.h"
#include "app/mix/block_mix.h"
#include "app/mix/live_track_exchange.h"

namespace velmora {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Counts the callback in callbacks_running for its whole body, whichever way
// it returns, so that a stop can wait for a block in progress.
class RunningCallback {
public:
    explicit RunningCallback(std::atomic<std::size_t>& running) : running_(running) { running_.fetch_add(1, kRelaxed); }
    ~RunningCallback() { running_.fetch_sub(1, kRelaxed); }
    RunningCallback(const RunningCallback&) = delete;
    RunningCallback& operator=(const RunningCallback&) = delete;

private:
    std::atomic<std::size_t>& running_;
};

// What differs between the device formats: silence, the conversion from a
// float sample and the peak meter.
template <class Sample>
struct DeviceFormat;

template <>
struct DeviceFormat<float> {
    static constexpr float kSilence = kFloatSilence;
    static void meter(std::span<const float> device, std::atomic<float>& peak) { meter_peak_f32(device, peak); }
};

template <>
struct DeviceFormat<std::int16_t> {
    static constexpr std::int16_t kSilence = kInt16Silence;
    static std::int16_t convert(float sample) { return to_int16_sample(sample); }
    static void meter(std::span<const std::int16_t> device, std::atomic<float>& peak) { meter_peak_i16(device, peak); }
};

template <>
struct DeviceFormat<std::uint16_t> {
    static constexpr std::uint16_t kSilence = kUInt16Silence;
    static std::uint16_t convert(float sample) { return to_uint16_sample(sample); }
    static void meter(std::span<const std::uint16_t> device, std::atomic<float>& peak) { meter_peak_u16(device, peak); }
};

template <class Sample>
void write_silence(std::span<Sample> device, std::atomic<float>& peak) {
    std::fill(device.begin(), device.end(), DeviceFormat<Sample>::kSilence);
    DeviceFormat<Sample>::meter(device, peak);
}

// The float block the mix writes for a piece of the device buffer: the piece
// itself on a float device, the start of the env's scratch on the others.
template <class Sample>
std::span<float> float_block(OutputCallbackEnv& env, std::span<Sample> piece) {
    if constexpr (std::is_same_v<Sample, float>) {
        return piece;
    } else {
        return std::span<float>(env.scratch).first(piece.size());
    }
}

// The length of the pieces a device block is mixed in: what the working
// memory was made for (a device may lengthen its blocks while it runs).
std::size_t piece_length(const OutputCallbackEnv& env, std::size_t device_length) {
    const std::size_t prepared = env.block_frames * env.channels;
    return prepared == 0 ? device_length : prepared;
}

// Mixes the tracks (or the audition tone) into the zeroed block, then the
// master stage, the start fade and the limit.
void render_block(OutputCallbackEnv& env, std::span<float> block) {
    EngineHandles& engine = *env.engine;
    std::fill(block.begin(), block.end(), 0.0f);
    MixInputs inputs{env.channels,
                     env.sample_rate,
                     engine.tempo_bits,
                     engine.playhead_samples,
                     engine.loop_start_samples,
                     engine.loop_end_samples,
                     engine.restart_flag,
                     engine.song_playing,
                     env.tracks->tracks,
                     engine.track_mix_settings,
                     engine.meter_slots,
                     engine.routes,
                     *env.performance_slots,
                     engine.clip_schedule,
                     engine.audio_cache,
                     env.smart_disable_plugins,
                     env.smart_suspend_tracks,
                     env.tracks->mix};
    if (!mix_output_block(block, inputs)) {
        render_test_tone(block, env.channels, env.sample_rate, engine.test_tone_freq, engine.test_tone_on);
    }
    env.master.apply(block, env.channels, env.sample_rate, engine.master_settings, engine.master_comp_state);
    apply_fade_in_once(block, env.channels, engine.fade_in_flag);
    for (float& sample : block) sample = limit_output_sample(sample);
}

// Twice the current request, at most kLargestBufferRequest, never less than
// the current one.
void ask_for_larger_buffer(EngineHandles& engine) {
    const std::uint32_t current = engine.requested_buffer_frames.load(kRelaxed);
    const std::uint32_t doubled = current > UINT32_MAX / 2 ? UINT32_MAX : current * 2;
    const std::uint32_t next = std::max(std::min(doubled, kLargestBufferRequest), current);
    if (next <= current) return;
    engine.requested_buffer_frames.store(next, kRelaxed);
    engine.buffer_increase_requested.store(true, kRelaxed);
}

// Compares the block's time with its real duration and reports an overrun.
void note_block_time(OutputCallbackEnv& env, std::size_t length, float seconds) {
    const std::size_t frames = length / env.channels;
    const float budget = static_cast<float>(frames) / std::max(env.sample_rate, 1.0f);
    const bool over = seconds > budget;
    record_callback_load(*env.load_stats, seconds * 1000.0f, over);
    if (!over) return;
    if (env.safe_underruns) env.engine->underrun_flag.store(true, kRelaxed);
    if (env.adaptive_buffer) ask_for_larger_buffer(*env.engine);
}

template <class Sample>
void run_output_callback(OutputCallbackEnv& env, std::span<Sample> device) {
    EngineHandles& engine = *env.engine;
    const RunningCallback running(engine.callbacks_running);
    if (engine.stop_flag.load(kRelaxed)) return write_silence(device, engine.output_peak);
    // One silent block after an overrun gives the device time to catch up.
    if (env.safe_underruns && engine.underrun_flag.exchange(false, kRelaxed)) {
        return write_silence(device, engine.output_peak);
    }

    const auto start = std::chrono::steady_clock::now();
    // Tracks added, removed or moved, or given other instances, since the
    // last block play from this one on.
    adopt_newest_live_tracks(engine, env.tracks);
    const std::size_t piece = piece_length(env, device.size());
    float loudest = 0.0f;
    for (std::size_t offset = 0; offset < device.size(); offset += piece) {
        const std::span<Sample> part = device.subspan(offset, std::min(piece, device.size() - offset));
        const std::span<float> block = float_block(env, part);
        render_block(env, block);
        if constexpr (!std::is_same_v<Sample, float>) {
            std::transform(block.begin(), block.end(), part.begin(), DeviceFormat<Sample>::convert);
        }
        // Limited samples: no NaN here.
        for (const float sample : block) loudest = std::max(loudest, std::fabs(sample));
    }
    meter_peak_f32(std::span(&loudest, 1), engine.output_peak);
    const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - start;
    note_block_time(env, device.size(), elapsed.count());
}

}  // namespace

void float_output_callback(OutputCallbackEnv& env, std::span<float> device) { run_output_callback(env, device); }

void int16_output_callback(OutputCallbackEnv& env, std::span<std::int16_t> device) {
    run_output_callback(env, device);
}

void uint16_output_callback(OutputCallbackEnv& env, std::span<std::uint16_t> device) {
    run_output_callback(env, device);
}

void float_output_error(OutputCallbackEnv& env, std::string_view text) {
    queue_stream_error(env.engine->stream_errors, StreamErrorSink::Log, text);
}

void int16_output_error(OutputCallbackEnv& env, std::string_view text) {
    queue_stream_error(env.engine->stream_errors, StreamErrorSink::Log, text);
}

void uint16_output_error(OutputCallbackEnv& env, std::string_view text) {
    queue_stream_error(env.engine->stream_errors, StreamErrorSink::StandardError, text);
}

}  // namespace velmora
