// The audio path allocates nothing once playback is prepared: every block of
// a busy project, after a warm-up block, is rendered without one call to the
// allocator.

#include <gtest/gtest.h>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/plugins/vst3/vst3_instance.h"
#include "support/counting_allocator.h"
#include "support/mix_fixture.h"

namespace velmora {
namespace {

using testing::allocations;
using testing::counting;
using testing::LockHolding;
using testing::MixFixture;
using testing::TestEffect;
using testing::TestInstrument;
using testing::make_shared_test_plugin;

// The allocations made while `run` runs on this thread.
template <class Run>
long allocations_during(Run&& run) {
    allocations = 0;
    counting = true;
    run();
    counting = false;
    return allocations.load();
}

// A plug-in stand-in behind its shared lock, and the handle that can hold it.
struct HeldPlugin {
    SharedPluginInstance instance;
    LockHolding* holding;
};

template <class Plugin>
std::pair<SharedPluginInstance, Plugin*> keep(std::vector<HeldPlugin>& plugins) {
    auto made = make_shared_test_plugin<Plugin>();
    plugins.push_back({made.first, made.second});
    return made;
}

// Eight tracks doing everything a block can ask of a track: sampler chords,
// a plug-in instrument with an effect chain, automation, queued edits, live
// input, audio clips, a launched MIDI clip and a sidechain route.
struct BusyProject : MixFixture {
    BusyProject() {
        audio_cache.with([](AudioCache& cache) {
            cache.insert("tone.wav", testing::constant_audio(96000, 48000, 0.2f, 2));
        });
        for (int t = 0; t < 8; ++t) {
            Track track;
            for (int beat = 0; beat < 64; ++beat) {
                for (int voice = 0; voice < 8; ++voice) {
                    track.midi_notes.push_back(
                        new_piano_roll_note(static_cast<float>(beat) * 0.25f, 0.2f, static_cast<std::uint8_t>(48 + voice * 3), 100));
                }
            }
            track.automation_lanes = {{"Mix", 1, AutomationTarget::effect(0), {{0, 0}, {16, 1}}},
                                      {"Gain", 2, AutomationTarget::instrument(), {{0, 0}, {16, 1}}}};
            if (t % 2 == 0) {
                track.quillsynth = default_quillsynth_state();
                track.quillsynth->samples = {{"tone.wav", "tone", 60, 1, 0, 0, 1, {0, 0, 0}}};
            }
            track.effects = {EffectSlot{}, EffectSlot{}};
            TrackRuntime& runtime = add_track(track, {0.8f, false, false});
            if (t % 2 == 1) {
                auto [instrument, plugin] = keep<TestInstrument>(plugins);
                runtime.instrument = instrument;
                instruments.push_back(plugin);
            }
            runtime.effects = {keep<TestEffect>(plugins).first, keep<TestEffect>(plugins).first};
            apply_quillsynth_state(runtime, track, track.quillsynth.has_value(), audio_cache);
        }
        std::vector<ScheduledAudioClip> clips;
        for (std::size_t t = 0; t < 8; ++t) {
            ScheduledAudioClip clip;
            clip.path = std::make_shared<const std::string>("tone.wav");
            clip.track_index = t;
            clip.length_samples = 1000000;
            clips.push_back(clip);
        }
        clip_schedule.set(clips);
        NodeRouteLink duck;
        duck.from_track = 1;
        duck.to_track = 2;
        duck.kind = NodeRouteKind::AudioSidechain;
        duck.enabled = true;
        routes.set({duck});
        auto slot = std::make_shared<PerformanceSlot>();
        slot->clip.is_midi = true;
        slot->clip.length_beats = 4;
        slot->clip.midi_notes = {new_piano_roll_note(0, 1, 72, 100), new_piano_roll_note(2, 1, 74, 100)};
        slot->looping = true;
        performance_slots.set({nullptr, slot, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
        meter_slots.with([](auto& slots) { slots.resize(8); for (auto& slot : slots) { slot.effect_in.resize(2); slot.effect_out.resize(2); } });
        mix_state = new_mix_state(8, 256);
        output.assign(256 * channels, 0.0f);
    }

    std::vector<HeldPlugin> plugins;  // every instrument and effect
    std::vector<TestInstrument*> instruments;
};

// Holds every plug-in's shared lock from a thread of its own while it lives,
// as the user interface does while it saves a state or lists parameters.
class EveryPluginLockHeld {
public:
    explicit EveryPluginLockHeld(const std::vector<HeldPlugin>& plugins) : plugins_(plugins) {
        for (const HeldPlugin& plugin : plugins_) {
            plugin.holding->hold = true;
            threads_.emplace_back([instance = plugin.instance] {
                set_shared_plugin_param(instance, LockHolding::kHoldParam, 0.0);
            });
            while (!plugin.holding->holding) std::this_thread::yield();
        }
    }
    ~EveryPluginLockHeld() {
        for (const HeldPlugin& plugin : plugins_) plugin.holding->hold = false;
        for (std::thread& thread : threads_) thread.join();
    }

private:
    const std::vector<HeldPlugin>& plugins_;
    std::vector<std::thread> threads_;
};

// The thread pool starts its workers lazily and each one allocates as it
// starts, on its own thread and outside any block's work. Start them all
// first, so a worker that happens to start late is not counted against a block.
void start_every_worker() {
    const int workers = tbb::this_task_arena::max_concurrency();
    std::atomic<int> arrived{0};
    tbb::parallel_for(
        0, workers,
        [&](int) {
            arrived.fetch_add(1);
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (arrived.load() < workers && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        },
        tbb::simple_partitioner());
}

TEST(RealTime, SteadyBlocksAllocateNothing) {
    start_every_worker();
    BusyProject project;
    project.restart = true;
    MixInputs in = project.inputs();
    ASSERT_TRUE(mix_output_block(project.output, in));  // warm-up: per-thread scratch is made here
    for (int i = 0; i < 8; ++i) mix_output_block(project.output, in);

    long total = 0;
    for (int block = 0; block < 400; ++block) {
        // Between blocks the UI and the MIDI input do their share (allowed to allocate).
        project.tracks[block % 8].state->live_midi.with([&](auto& live) {
            live.push_back(midi_note_on(0, static_cast<std::uint8_t>(60 + block % 12), 90));
            live.push_back(midi_note_off_at(0, static_cast<std::uint8_t>(60 + block % 12), 0, 100));
        });
        project.tracks[block % 8].state->pending_param_changes.with(
            [&](auto& queue) { queue.push_back({AutomationTarget::effect(1), 0.5, 1}); });
        if (block % 100 == 50) {
            project.loop_start = 0;
            project.loop_end = project.playhead.load() + 100;  // a wrap inside the next block
        }
        total += allocations_during([&] { mix_output_block(project.output, in); });
    }
    EXPECT_EQ(total, 0);
}

// While other threads hold every plug-in, each block goes on without them
// (the plug-ins' busy answer is a plain value) and still allocates nothing.
TEST(RealTime, BlocksWithEveryPluginLockHeldAllocateNothing) {
    start_every_worker();
    BusyProject project;
    // A parameter edit waits for its plug-in's lock even on the audio thread,
    // so these blocks carry no automation and no queued edits.
    for (TrackRuntime& runtime : project.tracks) set_runtime_automation(runtime, Track{});
    project.restart = true;
    MixInputs in = project.inputs();
    ASSERT_TRUE(mix_output_block(project.output, in));  // warm-up: per-thread scratch is made here
    for (int i = 0; i < 8; ++i) mix_output_block(project.output, in);

    ASSERT_EQ(project.instruments.size(), 4u);
    std::vector<int> calls_before;
    for (const TestInstrument* instrument : project.instruments) calls_before.push_back(instrument->process_calls);
    ASSERT_GT(calls_before[0], 0);  // they do run while free

    long total = 0;
    {
        EveryPluginLockHeld held(project.plugins);
        for (int block = 0; block < 200; ++block) {
            project.tracks[block % 8].state->live_midi.with([&](auto& live) {
                live.push_back(midi_note_on(0, static_cast<std::uint8_t>(60 + block % 12), 90));
            });
            total += allocations_during([&] { mix_output_block(project.output, in); });
        }
    }
    EXPECT_EQ(total, 0);
    for (std::size_t i = 0; i < calls_before.size(); ++i) {
        EXPECT_EQ(project.instruments[i]->process_calls, calls_before[i]) << "instrument " << i << " ran while held";
    }
}

// The VST3 host's share of a block: events, editor and host edits, mapped
// controllers and the process call itself, for an instrument and an effect.
TEST(RealTime, Vst3BlocksAllocateNothing) {
    start_every_worker();
    auto synth = Vst3Instance::load(VELMORA_TEST_SYNTH_VST3, 48000.0, 256, 2, 0);
    auto gain = Vst3Instance::load(VELMORA_TEST_GAIN_VST3, 48000.0, 256, 2, 2);
    ASSERT_TRUE(synth.ok()) << synth.error();
    ASSERT_TRUE(gain.ok()) << gain.error();
    std::vector<float> instrument_out(256 * 2), effect_out(256 * 2);
    std::vector<MidiEvent> events;
    events.reserve(64);
    BlockTransport transport{48000.0, 120.0, 0, true};
    const auto block = [&](int index) {
        events.clear();
        for (int voice = 0; voice < 16; ++voice) {
            events.push_back(midi_note_on(voice * 8, static_cast<std::uint8_t>(48 + (index + voice) % 24), 100));
            events.push_back(midi_control_change(voice * 8 + 1, 7, static_cast<std::uint8_t>(voice * 8)));
        }
        (*synth)->set_param(2081, (index % 10) / 10.0);
        (*gain)->set_param(0, (index % 7) / 7.0);
        EXPECT_EQ((*synth)->process_instrument(instrument_out, 2, events, transport), ProcessStatus::Ok);
        EXPECT_EQ((*gain)->process_effect(instrument_out, effect_out, 2, {}, transport), ProcessStatus::Ok);
        transport.position_samples += 256;
    };
    for (int i = 0; i < 8; ++i) block(i);  // warm-up

    long total = 0;
    for (int i = 0; i < 200; ++i) {
        total += allocations_during([&] { block(i); });
    }
    EXPECT_EQ(total, 0);
}

}  // namespace
}  // namespace velmora
