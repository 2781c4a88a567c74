// Once a stream's env is prepared, no callback block allocates or frees,
// from the stream's first block on, whatever the format, while everything
// plays, while the UI holds every lock the blocks share with it, and in
// every start after a stop. A whole song of many tracks plays without
// allocating, without a call that could wait for a lock and without logging.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "app/live/output_callbacks.h"
#include "app/live/plugin_warm_up.h"
#include "app/mix/live_track_exchange.h"
#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "support/allocator_calls.h"
#include "support/hooked_effect.h"
#include "support/live_song.h"
#include "support/lock_calls.h"
#include "support/lock_held_elsewhere.h"
#include "support/mix_fixture.h"
#include "support/plugin_locks_held.h"
#include "support/written_output.h"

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
        hold(engine.live_tracks);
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
            case DeviceSampleFormat::Unsupported: break;
        }
    }
};

// The pool's threads make their own working memory in their first blocks,
// once for the program; a stream's first block finds it there. These blocks
// reset no voice, so the first reset each plug-in sees is a counted one.
void warm_up_thread_pool(const std::shared_ptr<EngineHandles>& engine, const std::vector<TrackRuntime>& tracks,
                         std::size_t frames) {
    testing::start_every_worker();
    publish_live_tracks(*engine, tracks, frames);
    OutputCallbackEnv warm_up = new_output_callback_env(engine, kChannels, 48000.0f);
    prepare_output_env(warm_up, frames, DeviceSampleFormat::Float32);
    std::vector<float> device(frames * kChannels);
    for (int i = 0; i < 8; ++i) float_output_callback(warm_up, device);
}

// What a stop does once the stream's blocks have ended: one frame that
// releases every key on every channel, through each instrument, on the UI
// thread.
void release_every_key(const std::vector<TrackRuntime>& tracks) {
    std::vector<MidiEvent> every_key;
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        for (int key = 0; key < 128; ++key) {
            every_key.push_back(midi_note_off(channel, static_cast<std::uint8_t>(key), 0));
        }
    }
    std::vector<float> frame(kChannels);
    for (const TrackRuntime& runtime : tracks) {
        if (!runtime.instrument) continue;
        EXPECT_EQ(process_shared_instrument(*runtime.instrument, frame, kChannels, every_key), ProcessStatus::Ok);
    }
}

TEST(OutputCallbackRealTime, NoBlockAllocatesWhilePlayingOrWithEveryLockHeld) {
    LiveProject project;
    warm_up_thread_pool(project.engine, project.tracks, kFrames);
    for (const DeviceSampleFormat format :
         {DeviceSampleFormat::Float32, DeviceSampleFormat::Int16, DeviceSampleFormat::UInt16}) {
        SCOPED_TRACE(static_cast<int>(format));
        publish_live_tracks(*project.engine, project.tracks, kFrames);
        OutputCallbackEnv env = new_output_callback_env(project.engine, kChannels, 48000.0f);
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
            EveryLockHeld every_lock(*project.engine, env.performance_slots, env.tracks->tracks, project.plugins);
            for (int block = 0; block < 100; ++block) held += allocator_calls_during([&] { device.run(env, format); });
        }
        EXPECT_EQ(held, AllocatorCalls{});
        // The blocks kept coming: each moved the playhead on.
        EXPECT_EQ(project.engine->playhead_samples.load(), playhead + 100 * kFrames);
        EXPECT_EQ(project.engine->callbacks_running.load(), 0u);
    }
}

// A start resets every voice in its first block: the plug-in hosts carry
// that block's thousands of note-offs and the parameter edits of its
// controllers in room made at set-up, at the first start as after a stop.
TEST(OutputCallbackRealTime, TheBlocksOfEveryStartAfterAStopAllocateNothing) {
    LiveProject project;
    warm_up_thread_pool(project.engine, project.tracks, kFrames);
    Device device;
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        // What a start does before its stream's first block.
        warm_up_plugins(project.tracks, kChannels, kFrames, 2);
        publish_live_tracks(*project.engine, project.tracks, kFrames);
        OutputCallbackEnv env = new_output_callback_env(project.engine, kChannels, 48000.0f);
        prepare_output_env(env, kFrames, DeviceSampleFormat::Float32);
        project.engine->stop_flag = false;
        project.engine->restart_flag = true;
        project.engine->fade_in_flag = true;

        AllocatorCalls started;
        for (int block = 0; block < 50; ++block) {
            started += allocator_calls_during([&] { device.run(env, DeviceSampleFormat::Float32); });
        }
        EXPECT_EQ(started, AllocatorCalls{});
        EXPECT_FALSE(project.engine->restart_flag.load());

        project.engine->stop_flag = true;
        release_every_key(project.tracks);
    }
}

// What the blocks of a piece of playback did that a real-time thread must not.
struct RealTimeCalls {
    AllocatorCalls allocator;
    long lock_waits = 0;
    std::string output;
};

template <class Run>
RealTimeCalls real_time_calls_during(Run&& run) {
    RealTimeCalls calls;
    calls.output = testing::output_written_during([&] {
        calls.lock_waits = testing::lock_waits_during([&] { calls.allocator = allocator_calls_during(run); });
    });
    return calls;
}

// The song the output callback benchmark plays, with its real plug-ins, from
// its start, at spots across it, and from a new start after a stop.
TEST(OutputCallbackRealTime, ASongOfManyTracksPlaysWithoutAllocatingWaitingOrLogging) {
    testing::LiveSong song = testing::make_live_song();
    ASSERT_EQ(song.error, "");
    warm_up_thread_pool(song.engine, song.runtimes, song.shape.frames);
    std::vector<float> device(song.shape.frames * song.shape.channels);
    const auto play = [&](OutputCallbackEnv& env, int blocks) {
        const RealTimeCalls calls = real_time_calls_during([&] {
            for (int block = 0; block < blocks; ++block) float_output_callback(env, device);
        });
        EXPECT_EQ(calls.allocator, AllocatorCalls{});
        EXPECT_EQ(calls.lock_waits, 0);
        EXPECT_EQ(calls.output, "");
    };

    OutputCallbackEnv env = testing::start_live_song(song);
    constexpr int kSpots = 10;
    for (int spot = 0; spot < kSpots; ++spot) {
        SCOPED_TRACE(spot);
        // A seek while playing, as the UI makes one.
        song.engine->playhead_samples = song.length_samples() / kSpots * static_cast<std::uint64_t>(spot);
        play(env, 200);
    }
    float peak = 0.0f;
    for (const float sample : device) peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.0f) << "the song was silent";

    song.engine->stop_flag = true;
    release_every_key(song.runtimes);
    OutputCallbackEnv restarted = testing::start_live_song(song);
    play(restarted, 200);
}

// Tracks moved, removed and added while playing: the UI publishes a new
// list between blocks (and may allocate doing so); the blocks move on to it
// without allocating, freeing, waiting or logging, and never hold the last
// reference to a list, so the UI releases each replaced one itself.
TEST(OutputCallbackRealTime, ATrackListPublishedWhilePlayingIsTakenWithoutAllocating) {
    LiveProject project;
    EngineHandles& engine = *project.engine;
    warm_up_thread_pool(project.engine, project.tracks, kFrames);
    publish_live_tracks(engine, project.tracks, kFrames);
    OutputCallbackEnv env = new_output_callback_env(project.engine, kChannels, 48000.0f);
    prepare_output_env(env, kFrames, DeviceSampleFormat::Float32);
    Device device;
    for (int block = 0; block < 4; ++block) device.run(env, DeviceSampleFormat::Float32);

    std::vector<TrackRuntime> reversed(project.tracks.rbegin(), project.tracks.rend());
    std::vector<TrackRuntime> one_fewer(project.tracks.begin() + 1, project.tracks.end());
    std::vector<TrackRuntime> one_more = project.tracks;
    one_more.push_back(new_track_runtime(chord_track()));
    prepare_track_playback(one_more.back(), kBlock);
    for (const std::vector<TrackRuntime>* tracks : {&reversed, &one_fewer, &one_more, &project.tracks}) {
        // As the UI publishes: meters and mix settings for the new list first.
        engine.meter_slots.with([&](std::vector<TrackMeterSlot>& slots) {
            slots.resize(std::max(slots.size(), tracks->size()));
            for (TrackMeterSlot& slot : slots) {
                slot.effect_in.resize(1);
                slot.effect_out.resize(1);
            }
        });
        engine.track_mix_settings.set(std::vector<TrackMixSettings>(tracks->size(), {0.8f, false, false}));
        const LiveTrackListHandle published = publish_live_tracks(engine, *tracks, kFrames);

        const RealTimeCalls calls = real_time_calls_during([&] {
            for (int block = 0; block < 8; ++block) device.run(env, DeviceSampleFormat::Float32);
        });
        EXPECT_EQ(calls.allocator, AllocatorCalls{});
        EXPECT_EQ(calls.lock_waits, 0);
        EXPECT_EQ(calls.output, "");
        EXPECT_EQ(env.tracks, published);
        EXPECT_EQ(env.tracks->tracks.size(), tracks->size());
        // Only the list in use is held; the replaced one goes on this thread.
        engine.retired.release_unused();
        EXPECT_EQ(engine.retired.waiting(), 0u);
    }
}

}  // namespace
}  // namespace velmora
