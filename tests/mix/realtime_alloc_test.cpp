// The audio path neither allocates nor frees once playback is prepared:
// every block of a busy project, after warm-up blocks, is rendered without
// one call to any allocator, while the main thread edits what it plays and
// when it reaches the densest passage of the song.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "app/mix/track_room.h"
#include "support/allocator_calls.h"
#include "support/mix_fixture.h"
#include "support/plugin_locks_held.h"

namespace velmora {
namespace {

using testing::allocator_calls_during;
using testing::AllocatorCalls;
using testing::Counted;
using testing::EveryPluginLockHeld;
using testing::HeldPlugin;
using testing::start_every_worker;
using testing::MixFixture;
using testing::TestEffect;
using testing::TestInstrument;
using testing::make_shared_test_plugin;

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
            records.push_back(track);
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

    std::vector<Track> records;       // each track as the project holds it
    std::vector<HeldPlugin> plugins;  // every instrument and effect
    std::vector<TestInstrument*> instruments;
};

// The counter itself: every way of asking for memory or handing it back is
// seen, and with audio-side counting only the marked threads count.
// (Results go through a volatile pointer so no call can be optimised away.)
void* volatile kept_alive = nullptr;

TEST(RealTime, TheCounterSeesEveryAllocator) {
    const struct {
        const char* name;
        void (*call)();
        AllocatorCalls expected;
    } cases[] = {
        {"malloc", [] { kept_alive = std::malloc(24); }, {1, 0}},
        {"free of malloc", [] { std::free(kept_alive); }, {0, 1}},
        {"calloc", [] { kept_alive = std::calloc(3, 8); }, {1, 0}},
        {"free of calloc", [] { std::free(kept_alive); }, {0, 1}},
        {"realloc of nothing", [] { kept_alive = std::realloc(nullptr, 24); }, {1, 0}},
        {"realloc", [] { kept_alive = std::realloc(kept_alive, 1 << 20); }, {1, 1}},
        {"free of realloc", [] { std::free(kept_alive); }, {0, 1}},
        {"aligned_alloc", [] { kept_alive = std::aligned_alloc(64, 128); }, {1, 0}},
        {"free of aligned", [] { std::free(kept_alive); }, {0, 1}},
        {"posix_memalign", [] { void* out = nullptr; EXPECT_EQ(posix_memalign(&out, 64, 128), 0); kept_alive = out; },
         {1, 0}},
        {"free of posix_memalign", [] { std::free(kept_alive); }, {0, 1}},
        {"operator new", [] { kept_alive = new std::vector<int>(4); }, {2, 0}},
        {"operator delete", [] { delete static_cast<std::vector<int>*>(kept_alive); }, {0, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(allocator_calls_during(c.call), c.expected) << c.name;

    // Audio-side counting: the main thread's calls are not counted, a marked thread's are.
    const AllocatorCalls audio_side = allocator_calls_during(
        [] {
            kept_alive = std::malloc(16);
            std::free(kept_alive);
            std::thread([] {
                testing::on_audio_side = true;
                kept_alive = std::malloc(16);
                std::free(kept_alive);
                testing::on_audio_side = false;  // the thread's own teardown is not what is counted
            }).join();
        },
        Counted::AudioSide);
    EXPECT_EQ(audio_side, (AllocatorCalls{1, 1}));
}

TEST(RealTime, SteadyBlocksAllocateNothing) {
    start_every_worker();
    BusyProject project;
    project.restart = true;
    MixInputs in = project.inputs();
    ASSERT_TRUE(mix_output_block(project.output, in));  // warm-up: per-thread scratch is made here
    for (int i = 0; i < 8; ++i) mix_output_block(project.output, in);

    AllocatorCalls total;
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
        total += allocator_calls_during([&] { mix_output_block(project.output, in); });
    }
    EXPECT_EQ(total, AllocatorCalls{});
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

    AllocatorCalls total;
    {
        EveryPluginLockHeld held(project.plugins);
        for (int block = 0; block < 200; ++block) {
            project.tracks[block % 8].state->live_midi.with([&](auto& live) {
                live.push_back(midi_note_on(0, static_cast<std::uint8_t>(60 + block % 12), 90));
            });
            total += allocator_calls_during([&] { mix_output_block(project.output, in); });
        }
    }
    EXPECT_EQ(total, AllocatorCalls{});
    for (std::size_t i = 0; i < calls_before.size(); ++i) {
        EXPECT_EQ(project.instruments[i]->process_calls, calls_before[i]) << "instrument " << i << " ran while held";
    }
}

// Runs as the output device's thread: blocks one after the other on a thread
// of its own, which with every thread of the pool is the audio side. It is
// made once it has warmed up (its first blocks make the per-thread state of
// the pool) and then waits for `play`; the main thread meanwhile does what
// it likes.
class AudioThread {
public:
    template <class Block>
    AudioThread(int warm_up_blocks, int blocks, Block block)
        : thread_([this, warm_up_blocks, blocks, block] {
              testing::on_audio_side = true;
              start_every_worker(true);
              for (int i = 0; i < warm_up_blocks; ++i) block(i);
              ready_ = true;
              while (!go_) std::this_thread::yield();
              for (int i = 0; i < blocks; ++i) block(warm_up_blocks + i);
              testing::on_audio_side = false;  // the thread's own end is not counted
              done_ = true;
          }) {
        while (!ready_) std::this_thread::yield();
    }
    ~AudioThread() {
        go_ = true;
        finish();
    }

    void play() { go_ = true; }
    bool done() const { return done_; }
    void finish() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> ready_{false};
    std::atomic<bool> go_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A stereo block of 256 frames at 120 beats per minute and 48 kHz.
constexpr PlaybackBlock kBlock{256, 2, 24000.0};

// While the main thread edits notes, lanes, sampler settings, launched
// clips, the clip schedule and the cached clip audio as fast as it can,
// thousands of blocks play: the audio side neither allocates nor frees, so
// no replaced snapshot is released there. Afterwards the main thread
// releases every one it parked.
TEST(RealTime, EditsDuringPlaybackNeitherAllocateNorFreeOnTheAudioSide) {
    BusyProject project;
    for (TrackRuntime& runtime : project.tracks) prepare_track_playback(runtime, kBlock);
    project.restart = true;
    project.loop_end = 16 * 24000;  // the notes' 16 beats, over and over
    MixInputs in = project.inputs();
    RetiredHandles retired;  // the engine's, for what leaves the launched and scheduled lists
    const auto launch = [&](float length_beats) {
        auto slot = std::make_shared<PerformanceSlot>();
        slot->clip.is_midi = true;
        slot->clip.length_beats = length_beats;
        slot->clip.midi_notes = {new_piano_roll_note(0, 1, 72, 100), new_piano_roll_note(2, 1, 74, 100)};
        slot->looping = true;
        project.performance_slots.with([&](std::vector<SharedPerformanceSlot>& slots) {
            retired.retire(std::exchange(slots[1], std::move(slot)));
        });
    };

    constexpr int kWarmUp = 8;
    constexpr int kBlocksPerEdit = 4;  // the blocks never run further ahead of the edits
    std::atomic<int> blocks_played{0};
    std::atomic<int> edits{0};
    AudioThread audio(kWarmUp, 3000, [&](int block) {
        while (block > kWarmUp + edits * kBlocksPerEdit) std::this_thread::yield();
        mix_output_block(project.output, in);
        blocks_played.fetch_add(1);
    });
    const auto edit_while_playing = [&] {
        audio.play();
        while (!audio.done()) {
            const int edit = edits.load();
            const std::size_t t = static_cast<std::size_t>(edit) % project.tracks.size();
            Track& track = project.records[t];
            track.midi_notes[static_cast<std::size_t>(edit) % track.midi_notes.size()].start_beats += 0.001f;
            set_runtime_notes(project.tracks[t], track);
            track.automation_lanes[0].points[1].value = static_cast<float>(edit % 10) / 10.0f;
            set_runtime_automation(project.tracks[t], track);
            if (track.quillsynth) {
                track.quillsynth->gain = 0.5f + static_cast<float>(edit % 5) / 10.0f;
                apply_quillsynth_state(project.tracks[t], track, true, project.audio_cache);
            }
            if (edit % 8 == 0) {
                launch(static_cast<float>(4 + edit % 3));
                std::vector<ScheduledAudioClip> schedule = project.clip_schedule.get();
                for (ScheduledAudioClip& clip : schedule) clip.path = std::make_shared<const std::string>(*clip.path);
                std::swap(*project.clip_schedule.lock(), schedule);
                for (ScheduledAudioClip& clip : schedule) retired.retire(std::move(clip.path));
                project.audio_cache.with([&](AudioCache& cache) {
                    cache.insert("tone.wav", testing::constant_audio(96000, 48000, 0.1f + 0.01f * (edit % 8), 2));
                });
            }
            ++edits;
        }
        audio.finish();
    };
    EXPECT_EQ(allocator_calls_during(edit_while_playing, Counted::AudioSide), AllocatorCalls{});
    EXPECT_EQ(blocks_played.load(), kWarmUp + 3000);
    EXPECT_GE(edits.load(), 3000 / kBlocksPerEdit);
    // With playback over, nothing holds what was replaced.
    for (TrackRuntime& runtime : project.tracks) {
        runtime.state->retired.release_unused();
        EXPECT_EQ(runtime.state->retired.waiting(), 0u);
    }
}

// A passage of 3000 notes inside one block's span, late in a song whose
// first blocks are sparse, on a sampler track and a plug-in instrument's:
// reaching it allocates nothing and every note is played, whether the
// passage was there when playback was prepared or an edit during playback
// brought it (the main thread then makes the room as it hands the notes over).
TEST(RealTime, ADenseLatePassageAllocatesNothing) {
    constexpr float kPassageBeat = 400.0f;
    constexpr int kDenseNotes = 3000;
    Track sparse;
    for (int beat = 0; beat < 8; ++beat) sparse.midi_notes.push_back(new_piano_roll_note(static_cast<float>(beat), 0.5f, 60, 100));
    Track dense = sparse;
    // Spread over a little less than a block of 256 frames (0.0107 beats),
    // keys and start times in no particular order, each ending at once.
    for (int i = 0; i < kDenseNotes; ++i) {
        const float offset = static_cast<float>((i * 7919) % kDenseNotes) / kDenseNotes * 0.005f;
        dense.midi_notes.push_back(
            new_piano_roll_note(kPassageBeat + offset, 0.004f, static_cast<std::uint8_t>(24 + (i * 37) % 80), 90));
    }
    for (const bool by_edit : {false, true}) {
        SCOPED_TRACE(by_edit ? "brought by an edit during playback" : "there when playback was prepared");
        MixFixture mix;
        mix.audio_cache.with([](AudioCache& cache) { cache.insert("tone.wav", testing::constant_audio(4800, 48000, 0.2f)); });
        Track sampler_track = by_edit ? sparse : dense;
        sampler_track.quillsynth = default_quillsynth_state();
        sampler_track.quillsynth->samples = {{"tone.wav", "tone", 60, 1, 0, 0, 1, {0, 0, 0}}};
        apply_quillsynth_state(mix.add_track(sampler_track), sampler_track, true, mix.audio_cache);
        auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
        mix.add_track(by_edit ? sparse : dense).instrument = instrument;
        for (TrackRuntime& runtime : mix.tracks) prepare_track_playback(runtime, kBlock);
        mix.mix_state = new_mix_state(2, 256);
        mix.output.assign(256 * 2, 0.0f);
        MixInputs in = mix.inputs();
        mix.restart = true;
        constexpr int kWarmUp = 8;  // far from the passage
        int note_ons = 0;
        AudioThread audio(kWarmUp, 12, [&](int block) {
            if (block == kWarmUp) mix.playhead = static_cast<std::uint64_t>((kPassageBeat - 0.02f) * 24000.0f);
            mix_output_block(mix.output, in);
            if (block < kWarmUp) return;
            for (const MidiEvent& event : plugin->received) note_ons += event.kind == MidiEvent::Kind::NoteOn ? 1 : 0;
        });
        if (by_edit) {
            sampler_track.midi_notes = dense.midi_notes;
            set_runtime_notes(mix.tracks[0], sampler_track);
            set_runtime_notes(mix.tracks[1], dense);
        }
        const auto play_on = [&] {
            audio.play();
            audio.finish();
        };
        EXPECT_EQ(allocator_calls_during(play_on, Counted::AudioSide), AllocatorCalls{});
        EXPECT_EQ(note_ons, kDenseNotes);
    }
}

// A format's instrument and effect, as the tests' plug-ins build them,
// with the parameter each block moves.
struct PluginPair {
    std::unique_ptr<PluginInstance> synth;
    std::unique_ptr<PluginInstance> gain;
    std::uint32_t synth_param = 0;
    std::uint32_t gain_param = 0;
};

template <class Loaded>
std::unique_ptr<PluginInstance> loaded_or_fail(Loaded loaded) {
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    if (!loaded.ok()) return nullptr;
    return std::move(*loaded);
}

PluginPair vst3_pair() {
    return {loaded_or_fail(Vst3Instance::load(VELMORA_TEST_SYNTH_VST3, 48000.0, 256, 2, 0)),
            loaded_or_fail(Vst3Instance::load(VELMORA_TEST_GAIN_VST3, 48000.0, 256, 2, 2)), 2081, 0};
}

PluginPair clap_pair() {
    return {loaded_or_fail(ClapInstance::load(VELMORA_TEST_SYNTH_CLAP, "org.velmora.tests.synth", 48000.0, 256, 0, 2)),
            loaded_or_fail(ClapInstance::load(VELMORA_TEST_GAIN_CLAP, "org.velmora.tests.gain", 48000.0, 256, 2, 2)), 1,
            0};
}

// Each host's share of a block: events, editor and host edits, mapped
// controllers and the process call itself, for an instrument and an effect.
TEST(RealTime, PluginHostBlocksAllocateNothing) {
    start_every_worker();
    for (const auto& [format, make] : {std::pair{"VST3", &vst3_pair}, std::pair{"CLAP", &clap_pair}}) {
        SCOPED_TRACE(format);
        PluginPair plugins = make();
        ASSERT_TRUE(plugins.synth && plugins.gain);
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
            plugins.synth->set_param(plugins.synth_param, (index % 10) / 10.0);
            plugins.gain->set_param(plugins.gain_param, (index % 7) / 7.0);
            EXPECT_EQ(plugins.synth->process_instrument(instrument_out, 2, events, transport), ProcessStatus::Ok);
            EXPECT_EQ(plugins.gain->process_effect(instrument_out, effect_out, 2, {}, transport), ProcessStatus::Ok);
            transport.position_samples += 256;
        };
        for (int i = 0; i < 8; ++i) block(i);  // warm-up

        AllocatorCalls total;
        for (int i = 0; i < 200; ++i) total += allocator_calls_during([&] { block(i); });
        EXPECT_EQ(total, AllocatorCalls{});
    }
}

// An effect with a sidechain input, a side output and a meter: the host's
// extra buffers and the meter reports it takes every block (the input level
// moves, so the plug-in reports in every block) come from room made at load.
TEST(RealTime, SidechainEffectsWithMetersAllocateNothing) {
    start_every_worker();
    const std::pair<const char*, std::unique_ptr<PluginInstance>> effects[] = {
        {"VST3", loaded_or_fail(Vst3Instance::load(VELMORA_TEST_SIDECHAIN_VST3, 48000.0, 256, 2, 2))},
        {"CLAP", loaded_or_fail(ClapInstance::load(VELMORA_TEST_SIDECHAIN_CLAP, "org.velmora.tests.sidechain", 48000.0,
                                                   256, 2, 2))},
    };
    for (const auto& [format, effect] : effects) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(effect);
        std::vector<float> input(256 * 2), output(256 * 2);
        BlockTransport transport{48000.0, 120.0, 0, true};
        const auto block = [&](int index) {
            std::fill(input.begin(), input.end(), 0.1f * static_cast<float>(index % 9));
            EXPECT_EQ(effect->process_effect(input, output, 2, {}, transport), ProcessStatus::Ok);
            transport.position_samples += 256;
        };
        for (int i = 0; i < 8; ++i) block(i);  // warm-up

        AllocatorCalls total;
        for (int i = 0; i < 100; ++i) total += allocator_calls_during([&] { block(i); });
        EXPECT_EQ(total, AllocatorCalls{});
    }
}

}  // namespace
}  // namespace velmora
