// Once a stream's env is prepared, no callback block allocates or frees,
// from the stream's first block on, whatever the format, while everything
// plays and while the UI holds every lock the blocks share with it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "app/live/output_callbacks.h"
#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "support/allocator_calls.h"
#include "support/hooked_effect.h"
#include "support/lock_held_elsewhere.h"
#include "support/mix_fixture.h"
#include "support/plugin_locks_held.h"

namespace velmora {
namespace {

using testing::allocator_calls_during;
using testing::AllocatorCalls;
using testing::EveryPluginLockHeld;
using testing::HeldPlugin;
using testing::LockHeldElsewhere;

constexpr std::size_t kFrames = 256;
constexpr std::size_t kChannels = 2;
// A stereo block of 256 frames at 120 beats per minute and 48 kHz.
constexpr PlaybackBlock kBlock{kFrames, kChannels, 24000.0};

Track chord_track() {
    Track track;
    for (int beat = 0; beat < 64; ++beat) {
        for (int voice = 0; voice < 6; ++voice) {
            track.midi_notes.push_back(new_piano_roll_note(static_cast<float>(beat) * 0.5f, 0.4f,
                                                           static_cast<std::uint8_t>(48 + voice * 4), 100));
        }
    }
    return track;
}

// The real parts of a project: a QuillSynth track, the test synth through the
// test gain as VST3 and as CLAP, and an audio clip through an effect that
// spins past the block's duration when asked (overruns, so the silent block
// and the buffer request run too). Every plug-in's lock can be held.
struct LiveProject {
    LiveProject() {
        engine->song_playing = true;
        engine->audio_cache.with([](AudioCache& cache) {
            cache.insert("tone.wav", testing::constant_audio(96000, 48000, 0.2f, 2));
        });

        Track sampler = chord_track();
        sampler.quillsynth = default_quillsynth_state();
        sampler.quillsynth->samples = {{"tone.wav", "tone", 60, 1, 0, 0, 1, {0, 0, 0}}};
        add_track(sampler);
        apply_quillsynth_state(tracks.back(), sampler, true, engine->audio_cache);

        add_plugin_track(Vst3Instance::load(VELMORA_TEST_SYNTH_VST3, 48000.0, kFrames, 2, 0),
                         Vst3Instance::load(VELMORA_TEST_GAIN_VST3, 48000.0, kFrames, 2, 2));
        add_plugin_track(ClapInstance::load(VELMORA_TEST_SYNTH_CLAP, "org.velmora.tests.synth", 48000.0, kFrames, 0, 2),
                         ClapInstance::load(VELMORA_TEST_GAIN_CLAP, "org.velmora.tests.gain", 48000.0, kFrames, 2, 2));

        auto effect = std::make_unique<testing::HookedEffect>();
        effect->during = [this] {
            if (spin) testing::spin_for(std::chrono::milliseconds(8));
        };
        plugins.push_back(testing::holdable(std::move(effect)));
        add_track(Track{}).effects = {plugins.back().instance};
        ScheduledAudioClip clip;
        clip.path = std::make_shared<const std::string>("tone.wav");
        clip.track_index = tracks.size() - 1;
        clip.length_samples = 1000000;
        engine->clip_schedule.set({clip});

        engine->meter_slots.with([&](std::vector<TrackMeterSlot>& slots) {
            slots.resize(tracks.size());
            for (TrackMeterSlot& slot : slots) {
                slot.effect_in.resize(1);
                slot.effect_out.resize(1);
            }
        });
        for (TrackRuntime& runtime : tracks) prepare_track_playback(runtime, kBlock);
    }

    TrackRuntime& add_track(const Track& track) {
        tracks.push_back(new_track_runtime(track));
        engine->track_mix_settings.with([](auto& list) { list.push_back({0.8f, false, false}); });
        return tracks.back();
    }

    // The test synth through the test gain, loaded in one format.
    template <class Loaded>
    void add_plugin_track(Loaded synth, Loaded gain) {
        ASSERT_TRUE(synth.ok()) << synth.error();
        ASSERT_TRUE(gain.ok()) << gain.error();
        plugins.push_back(testing::holdable(std::move(*synth)));
        plugins.push_back(testing::holdable(std::move(*gain)));
        TrackRuntime& runtime = add_track(chord_track());
        runtime.instrument = plugins[plugins.size() - 2].instance;
        runtime.effects = {plugins.back().instance};
    }

    std::shared_ptr<EngineHandles> engine = std::make_shared<EngineHandles>();
    std::vector<TrackRuntime> tracks;
    std::vector<HeldPlugin> plugins;
    bool spin = false;
};

// Holds every lock a block may try, each from a thread of its own: the
// engine's shared lists and every track's.
class EveryLockHeld {
public:
    EveryLockHeld(EngineHandles& engine, PerformanceSlots& slots, std::vector<TrackRuntime>& tracks,
                  const std::vector<HeldPlugin>& plugins)
        : plugins_(plugins) {
        hold(engine.master_settings);
        hold(engine.master_comp_state);
        hold(engine.track_mix_settings);
        hold(engine.meter_slots);
        hold(engine.midi_learn_request);
        hold(engine.audio_cache);
        hold(engine.clip_schedule);
        hold(engine.routes);
        hold(*slots);
        for (TrackRuntime& runtime : tracks) {
            TrackEngineState& state = *runtime.state;
            hold(state.effect_bypass);
            hold(state.live_midi);
            hold(state.notes);
            hold(state.cc_param_map);
            hold(state.automation_lanes);
            hold(state.pending_param_changes);
            hold(state.sampler_voices);
            hold(state.output);
            hold(state.effect_in_meters);
            hold(state.effect_out_meters);
            hold(state.sampler_state);
            hold(state.scratch);
        }
    }

private:
    template <class T>
    void hold(Locked<T>& locked) {
        held_.push_back(std::make_shared<LockHeldElsewhere<T>>(locked));
    }

    std::vector<std::shared_ptr<void>> held_;
    EveryPluginLockHeld plugins_;
};

// One prepared device buffer per format, filled by its callback.
struct Device {
    std::vector<float> f32 = std::vector<float>(kFrames * kChannels);
    std::vector<std::int16_t> i16 = std::vector<std::int16_t>(kFrames * kChannels);
    std::vector<std::uint16_t> u16 = std::vector<std::uint16_t>(kFrames * kChannels);

    void run(OutputCallbackEnv& env, DeviceSampleFormat format, std::size_t frames = kFrames) {
        const std::size_t length = frames * kChannels;
        switch (format) {
            case DeviceSampleFormat::Float32: float_output_callback(env, std::span(f32).first(length)); break;
            case DeviceSampleFormat::Int16: int16_output_callback(env, std::span(i16).first(length)); break;
            case DeviceSampleFormat::UInt16: uint16_output_callback(env, std::span(u16).first(length)); break;
        }
    }
};

TEST(OutputCallbackRealTime, NoBlockAllocatesWhilePlayingOrWithEveryLockHeld) {
    testing::start_every_worker();
    LiveProject project;
    {
        // The pool's threads make their own working memory in their first
        // blocks, once for the program; a stream's first block finds it there.
        // The plug-in hosts still grow their controller lists at the first
        // all-notes-off an instance sees, so these blocks start with one.
        OutputCallbackEnv warm_up = new_output_callback_env(project.engine, project.tracks, kChannels, 48000.0f);
        prepare_output_env(warm_up, kFrames, DeviceSampleFormat::Float32);
        project.engine->restart_flag = true;
        Device device;
        for (int i = 0; i < 8; ++i) device.run(warm_up, DeviceSampleFormat::Float32);
    }
    for (const DeviceSampleFormat format :
         {DeviceSampleFormat::Float32, DeviceSampleFormat::Int16, DeviceSampleFormat::UInt16}) {
        SCOPED_TRACE(static_cast<int>(format));
        OutputCallbackEnv env = new_output_callback_env(project.engine, project.tracks, kChannels, 48000.0f);
        env.safe_underruns = true;
        env.adaptive_buffer = true;
        prepare_output_env(env, kFrames, format);
        project.engine->requested_buffer_frames = kFrames;
        project.engine->fade_in_flag = true;
        project.engine->restart_flag = true;
        Device device;

        AllocatorCalls playing;
        for (int block = 0; block < 200; ++block) {
            // The UI and MIDI input do their share between blocks (allowed to allocate).
            project.tracks[block % project.tracks.size()].state->live_midi.with([&](auto& live) {
                live.push_back(midi_note_on(0, static_cast<std::uint8_t>(60 + block % 12), 90));
            });
            // Two in a row: one of them overruns even if the first falls on a silent block.
            project.spin = block % 50 == 10 || block % 50 == 11;
            if (block == 100) project.engine->fade_in_flag = true;
            playing += allocator_calls_during([&] { device.run(env, format, block % 3 == 0 ? kFrames / 2 : kFrames); });
        }
        project.spin = false;
        EXPECT_EQ(playing, AllocatorCalls{});
        EXPECT_GE(env.load_stats->overruns.load(), 4u);
        EXPECT_GT(project.engine->requested_buffer_frames.load(), kFrames);

        // Every held block must play (a chance overrun would silence the next).
        env.safe_underruns = false;
        project.engine->underrun_flag = false;
        AllocatorCalls held;
        const std::uint64_t playhead = project.engine->playhead_samples.load();
        {
            EveryLockHeld every_lock(*project.engine, env.performance_slots, env.track_runtimes, project.plugins);
            for (int block = 0; block < 100; ++block) held += allocator_calls_during([&] { device.run(env, format); });
        }
        EXPECT_EQ(held, AllocatorCalls{});
        // The blocks kept coming: each moved the playhead on.
        EXPECT_EQ(project.engine->playhead_samples.load(), playhead + 100 * kFrames);
        EXPECT_EQ(project.engine->callbacks_running.load(), 0u);
    }
}

}  // namespace
}  // namespace velmora
