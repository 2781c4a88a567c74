// The output callbacks, called the way a device layer calls them: each
// format's conversions and silence, the stop flag, the silent block after an
// overrun, the growing buffer request, the start fade and the master stage
// while the UI holds its locks.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "app/live/output_callbacks.h"
#include "app/mix/live_track_exchange.h"
#include "support/hooked_effect.h"
#include "support/lock_held_elsewhere.h"

namespace velmora {
namespace {

using testing::HookedEffect;
using testing::LockHeldElsewhere;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kRate = 48000.0f;
constexpr std::size_t kFrames = 64;  // 1.33 ms at 48 kHz
// Longer than any block of these tests lasts: a block that spins this long overruns.
constexpr auto kOverrun = std::chrono::milliseconds(5);

constexpr DeviceSampleFormat kFormats[] = {DeviceSampleFormat::Float32, DeviceSampleFormat::Int16,
                                          DeviceSampleFormat::UInt16};

const char* name_of(DeviceSampleFormat format) {
    switch (format) {
        case DeviceSampleFormat::Float32: return "float";
        case DeviceSampleFormat::Int16: return "signed 16-bit";
        case DeviceSampleFormat::UInt16: return "unsigned 16-bit";
    }
    return "?";
}

double silence_of(DeviceSampleFormat format) {
    switch (format) {
        case DeviceSampleFormat::Float32: return kFloatSilence;
        case DeviceSampleFormat::Int16: return kInt16Silence;
        case DeviceSampleFormat::UInt16: return kUInt16Silence;
    }
    return 0;
}

// The device's samples of one block as plain numbers, whatever the format.
struct DeviceBlock {
    DeviceSampleFormat format;
    std::vector<double> samples;

    bool silent() const {
        for (double x : samples) {
            if (x != silence_of(format)) return false;
        }
        return true;
    }
};

// One track playing an audio clip from timeline sample 0 and the engine it
// plays in, with an env made and prepared the way a start makes it.
class OutputCallbackTest : public ::testing::Test {
protected:
    OutputCallbackTest() {
        engine->song_playing = true;
        tracks.push_back(new_track_runtime(Track{}));
        engine->track_mix_settings.set({{1.0f, false, false}});
    }

    // The clip is a mono file of these samples at the stream's rate, so
    // every channel of frame i plays sample i.
    void play_samples(std::vector<float> samples) {
        auto audio = std::make_shared<DecodedAudio>();
        audio->channels = 1;
        audio->sample_rate = static_cast<std::uint32_t>(kRate);
        audio->samples = std::move(samples);
        const std::size_t length = audio->samples.size();
        engine->audio_cache.with([&](AudioCache& cache) { cache.insert("signal.wav", std::move(audio)); });
        ScheduledAudioClip clip;
        clip.path = std::make_shared<const std::string>("signal.wav");
        clip.length_samples = length;
        engine->clip_schedule.set({clip});
    }

    void play_constant(float value) { play_samples(std::vector<float>(100000, value)); }

    // An effect on the track; added before the env copies the track list.
    HookedEffect* add_effect() {
        auto effect = std::make_unique<HookedEffect>();
        HookedEffect* raw = effect.get();
        tracks[0].effects.push_back(SharedPluginInstance(std::move(effect)));
        return raw;
    }

    OutputCallbackEnv& start(DeviceSampleFormat format, std::size_t channels = 1, std::size_t frames = kFrames) {
        format_ = format;
        engine->load_stats = std::make_shared<AudioLoadStats>();  // as every start does
        publish_live_tracks(*engine, tracks, frames);
        env.emplace(new_output_callback_env(engine, channels, kRate));
        prepare_output_env(*env, frames, format);
        return *env;
    }

    // One callback of the started format, as the device layer makes it.
    DeviceBlock run(std::size_t frames = kFrames) {
        const std::size_t length = frames * env->channels;
        DeviceBlock block{format_, {}};
        const auto keep = [&](const auto& device) { block.samples.assign(device.begin(), device.end()); };
        switch (format_) {
            case DeviceSampleFormat::Float32: {
                std::vector<float> device(length, 7.0f);
                float_output_callback(*env, device);
                keep(device);
                break;
            }
            case DeviceSampleFormat::Int16: {
                std::vector<std::int16_t> device(length, 7);
                int16_output_callback(*env, device);
                keep(device);
                break;
            }
            case DeviceSampleFormat::UInt16: {
                std::vector<std::uint16_t> device(length, 7);
                uint16_output_callback(*env, device);
                keep(device);
                break;
            }
        }
        return block;
    }

    float peak() const { return engine->output_peak.load(); }

    std::shared_ptr<EngineHandles> engine = std::make_shared<EngineHandles>();
    std::vector<TrackRuntime> tracks;
    std::optional<OutputCallbackEnv> env;

private:
    DeviceSampleFormat format_ = DeviceSampleFormat::Float32;
};

TEST_F(OutputCallbackTest, EachFormatLimitsAndConvertsTheMixedSamples) {
    const struct {
        float mixed;
        float on_float;
        std::int16_t on_signed;
        std::uint16_t on_unsigned;
    } cases[] = {
        {1.5f, 1.0f, 32767, 65535},
        {1.0f, 1.0f, 32767, 65535},
        {-1.0f, -1.0f, -32768, 0},
        {-1.5f, -1.0f, -32768, 0},
        {0.5f, 0.5f, 16384, 49152},
        {-0.5f, -0.5f, -16384, 16384},
        {0.0f, 0.0f, 0, 32768},
        {0.99999f, 0.99999f, 32767, 65535},
        {0.00004f, 0.00004f, 1, 32769},     // 1.31 truncated
        {-0.00002f, -0.00002f, 0, 32768},   // -0.66 truncated toward zero
        {-0.99999f, -0.99999f, -32767, 1},  // -32767.67 truncated toward zero
        {kNaN, 0.0f, 0, 32768},
    };
    // Each case in an even frame: the clip reader blends every frame with
    // the next (by a zero fraction, which a NaN neighbour still spoils).
    std::vector<float> signal;
    for (const auto& c : cases) signal.insert(signal.end(), {c.mixed, 0.0f});
    play_samples(signal);

    for (const DeviceSampleFormat format : kFormats) {
        SCOPED_TRACE(name_of(format));
        engine->playhead_samples = 0;
        start(format);
        const DeviceBlock block = run(signal.size());
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].mixed);
            const double expected = format == DeviceSampleFormat::Float32 ? cases[i].on_float
                                    : format == DeviceSampleFormat::Int16 ? cases[i].on_signed
                                                                          : cases[i].on_unsigned;
            EXPECT_EQ(block.samples[2 * i], expected);
        }
        EXPECT_EQ(peak(), 1.0f);
    }
}

// Tracks moved while playing: from the next block each track plays with its
// own clips and settings, also when the UI holds the settings' lock just
// then (the new list brings its copy of them).
TEST_F(OutputCallbackTest, AMovedTrackListPlaysEachTrackWithItsOwnSettingsFromTheNextBlock) {
    play_constant(0.5f);  // on the first track, at level 1
    tracks.push_back(new_track_runtime(Track{}));
    engine->track_mix_settings.set({{1.0f, false, false}, {0.25f, false, false}});
    start(DeviceSampleFormat::Float32);
    const std::vector<double> clip_at_full_level(kFrames, 0.5);
    EXPECT_EQ(run().samples, clip_at_full_level);

    // The move as the UI publishes it: settings and clips, then the list.
    engine->track_mix_settings.set({{0.25f, false, false}, {1.0f, false, false}});
    engine->clip_schedule.with([](std::vector<ScheduledAudioClip>& clips) { clips.at(0).track_index = 1; });
    publish_live_tracks(*engine, {tracks[1], tracks[0]}, kFrames);
    {
        const testing::LockHeldElsewhere settings_busy(engine->track_mix_settings);
        EXPECT_EQ(run().samples, clip_at_full_level);
    }
    EXPECT_EQ(run().samples, clip_at_full_level);
}

TEST_F(OutputCallbackTest, AStereoDeviceGetsEveryChannelOfEachFrame) {
    play_samples({0.25f, -0.75f});
    start(DeviceSampleFormat::Int16, 2);
    EXPECT_EQ(run(2).samples, (std::vector<double>{8192, 8192, -24576, -24576}));
    EXPECT_EQ(engine->playhead_samples.load(), 2u);
}

TEST_F(OutputCallbackTest, StoppedStreamsWriteTheirFormatsSilence) {
    play_constant(0.5f);
    const struct {
        DeviceSampleFormat format;
        float peak;
    } cases[] = {
        {DeviceSampleFormat::Float32, 0.0f},
        {DeviceSampleFormat::Int16, 0.0f},
        {DeviceSampleFormat::UInt16, 1.0f / 65535.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(name_of(c.format));
        start(c.format);
        engine->output_peak = 0.5f;
        engine->stop_flag = true;
        const DeviceBlock block = run();
        EXPECT_TRUE(block.silent());
        EXPECT_EQ(block.samples.size(), kFrames);
        EXPECT_NEAR(peak(), c.peak, 1e-7f);
        // Nothing was mixed or timed, and the stop can see the callback gone.
        EXPECT_EQ(engine->playhead_samples.load(), 0u);
        EXPECT_EQ(env->load_stats->blocks.load(), 0u);
        EXPECT_EQ(engine->callbacks_running.load(), 0u);

        engine->stop_flag = false;
        EXPECT_FALSE(run().silent());
        EXPECT_EQ(engine->playhead_samples.load(), kFrames);
        engine->playhead_samples = 0;
    }
}

TEST_F(OutputCallbackTest, TheCallbackCountsItselfRunningForItsWholeBlock) {
    play_constant(0.5f);
    std::size_t running_inside = 0;
    add_effect()->during = [&] { running_inside = engine->callbacks_running.load(); };
    start(DeviceSampleFormat::Float32);
    run();
    EXPECT_EQ(running_inside, 1u);
    EXPECT_EQ(engine->callbacks_running.load(), 0u);
}

// An effect that spins past the block's duration forces an overrun.
TEST_F(OutputCallbackTest, AnOverrunMakesExactlyOneSilentBlockWithSafeUnderruns) {
    play_constant(0.5f);
    bool spin = false;
    add_effect()->during = [&] {
        if (spin) testing::spin_for(kOverrun);
    };
    for (const DeviceSampleFormat format : kFormats) {
        for (const bool safe : {true, false}) {
            SCOPED_TRACE(std::string(name_of(format)) + (safe ? ", safe underruns" : ", without safe underruns"));
            engine->underrun_flag = false;
            start(format).safe_underruns = safe;

            spin = true;
            EXPECT_FALSE(run().silent());  // the late block itself still plays
            spin = false;
            EXPECT_EQ(env->load_stats->overruns.load(), 1u);
            EXPECT_EQ(engine->underrun_flag.load(), safe);
            const std::uint64_t played = engine->playhead_samples.load();

            const DeviceBlock next = run();
            EXPECT_EQ(next.silent(), safe);
            EXPECT_EQ(engine->playhead_samples.load(), safe ? played : played + kFrames);
            if (safe) {
                EXPECT_NEAR(peak(), format == DeviceSampleFormat::UInt16 ? 1.0f / 65535.0f : 0.0f, 1e-7f);
                EXPECT_FALSE(engine->underrun_flag.load());
                EXPECT_FALSE(run().silent());  // playback goes on
            }
        }
    }
}

TEST_F(OutputCallbackTest, OverrunsDoubleTheBufferRequestUpTo8192) {
    play_constant(0.5f);
    add_effect()->during = [] { testing::spin_for(kOverrun); };
    const struct {
        std::uint32_t opened_with;
        bool adaptive;
        std::vector<std::uint32_t> requests;  // after each overrunning block
    } cases[] = {
        {512, true, {1024, 2048, 4096, 8192, 8192}},
        {6000, true, {8192, 8192}},
        {8192, true, {8192}},
        {10000, true, {10000}},  // a larger stream is never asked to shrink
        {512, false, {512, 512}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.opened_with << (c.adaptive ? " adaptive" : " fixed"));
        engine->requested_buffer_frames = c.opened_with;
        start(DeviceSampleFormat::Float32).adaptive_buffer = c.adaptive;
        std::uint32_t before = c.opened_with;
        for (const std::uint32_t expected : c.requests) {
            engine->buffer_increase_requested = false;
            run();
            EXPECT_EQ(engine->requested_buffer_frames.load(), expected);
            EXPECT_EQ(engine->buffer_increase_requested.load(), expected > before);
            before = expected;
        }
    }
}

TEST_F(OutputCallbackTest, TheFirstBlockAfterAStartFromTheBeginningRisesLinearly) {
    play_constant(0.5f);
    for (const DeviceSampleFormat format : {DeviceSampleFormat::Float32, DeviceSampleFormat::Int16}) {
        SCOPED_TRACE(name_of(format));
        start(format);
        engine->fade_in_flag = true;
        const DeviceBlock faded = run(8);
        EXPECT_FALSE(engine->fade_in_flag.load());
        for (std::size_t n = 0; n < 8; ++n) {
            const float sample = 0.5f * static_cast<float>(n + 1) / 8.0f;
            const double expected = format == DeviceSampleFormat::Float32 ? sample : to_int16_sample(sample);
            EXPECT_EQ(faded.samples[n], expected) << n;
        }
        const DeviceBlock after = run(8);
        EXPECT_EQ(after.samples.front(), after.samples.back());  // only one block fades
    }
}

// The mixer panel holds the master settings' lock while it edits them, and
// the compressor's envelope is shared too; a block that finds either busy
// keeps the last block's settings and still applies them.
TEST_F(OutputCallbackTest, TheMasterStageKeepsItsLastSettingsWhileTheirLocksAreBusy) {
    play_constant(0.5f);
    start(DeviceSampleFormat::Float32);
    engine->master_settings.with([](MasterCompSettings& settings) { settings.level = 0.5f; });
    EXPECT_FLOAT_EQ(run().samples[0], 0.25f);

    engine->master_settings.with([](MasterCompSettings& settings) { settings.level = 2.0f; });
    {
        LockHeldElsewhere<MasterCompSettings> held(engine->master_settings);
        EXPECT_FLOAT_EQ(run().samples[0], 0.25f);
    }
    {
        LockHeldElsewhere<float> held(engine->master_comp_state);
        EXPECT_FLOAT_EQ(run().samples[0], 1.0f);
    }

    // The compressor's envelope carries on across a busy block, and the
    // shared copy catches up with the next free one.
    engine->master_settings.with([](MasterCompSettings& settings) {
        settings = default_master_comp_settings();
        settings.enabled = true;
        settings.threshold_db = -20.0f;
        settings.ratio = 4.0f;
        settings.attack_ms = 1.0f;
    });
    run();
    const float envelope = engine->master_comp_state.get();
    EXPECT_LT(envelope, 1.0f);
    {
        LockHeldElsewhere<float> held(engine->master_comp_state);
        run();
    }
    EXPECT_EQ(engine->master_comp_state.get(), envelope);
    run();
    EXPECT_LT(engine->master_comp_state.get(), envelope);
}

TEST_F(OutputCallbackTest, WithNothingToPlayTheAuditionToneSounds) {
    start(DeviceSampleFormat::Float32, 1, 256);  // longer than one period of the tone
    EXPECT_TRUE(run(256).silent());
    engine->test_tone_on = true;
    const DeviceBlock tone = run(256);
    EXPECT_FALSE(tone.silent());
    EXPECT_NEAR(peak(), 0.2f, 0.02f);
}

// 16-bit devices mix into the scratch block made at the start; a shorter
// block uses part of it, and a device that lengthens its blocks while running
// is mixed in pieces of it: it never grows on the audio thread.
TEST_F(OutputCallbackTest, SixteenBitBlocksMixIntoTheScratchMadeAtTheStart) {
    play_constant(0.5f);
    start(DeviceSampleFormat::UInt16, 2);
    EXPECT_EQ(env->scratch.size(), kFrames * 2);
    const float* scratch = env->scratch.data();

    EXPECT_EQ(run(kFrames / 2).samples, std::vector<double>(kFrames, 49152));
    EXPECT_EQ(run(kFrames).samples, std::vector<double>(kFrames * 2, 49152));
    EXPECT_EQ(env->scratch.size(), kFrames * 2);
    EXPECT_EQ(env->scratch.data(), scratch);

    EXPECT_EQ(run(kFrames * 2 + 3).samples, std::vector<double>(kFrames * 4 + 6, 49152));
    EXPECT_EQ(env->scratch.size(), kFrames * 2);
    EXPECT_EQ(env->scratch.data(), scratch);
}

TEST(OutputCallbackEnv, ADeviceWithoutChannelsIsRefused) {
    const Result<void> none = check_output_channels(0);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "Output device has no channels");
    EXPECT_TRUE(check_output_channels(1).ok());
}

// A later start replaces the engine's load counters; a stream keeps its own.
TEST(OutputCallbackEnv, TheEnvKeepsItsOwnLoadCounters) {
    auto engine = std::make_shared<EngineHandles>();
    OutputCallbackEnv env = new_output_callback_env(engine, 2, kRate);
    prepare_output_env(env, 32, DeviceSampleFormat::Float32);
    engine->load_stats = std::make_shared<AudioLoadStats>();
    std::vector<float> device(64);
    float_output_callback(env, device);
    EXPECT_EQ(env.load_stats->blocks.load(), 1u);
    EXPECT_EQ(engine->load_stats->blocks.load(), 0u);
    EXPECT_TRUE(env.scratch.empty());  // a float device mixes in its own buffer
}

}  // namespace
}  // namespace velmora
