/*
 * Checks the handles through which the main thread passes a track's notes, lanes and sampler
 * settings to the audio engine, and the calls that reach a plugin shared between threads. A
 * runtime is built from a track; later edits to the track reach the engine only when a set or
 * apply call publishes them as a new snapshot. Clones of a runtime share one state, and a replaced
 * snapshot stays alive while a block holds it. The plugin tests use a second thread to occupy the
 * lock, because audio calls and parameter calls must behave differently when it is taken.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <functional>
#include <memory>
#include <thread>

#include "app/mix/track_runtime.h"
#include "support/parked_handles.h"
#include "support/temp_folder.h"
#include "support/test_plugins.h"
#include "support/effect_slots.h"

namespace velmora {
namespace {

using testing::TempFolder;

// Starts from the default sampler settings and replaces only the samples, so a test that passes an
// empty list can compare the result with the plain defaults.
Track sampler_track(std::vector<QuillSynthSample> samples) {
    Track track;
    track.instrument_path = "native:quillsynth";
    track.quillsynth = default_quillsynth_state();
    track.quillsynth->samples = std::move(samples);
    return track;
}

QuillSynthSample sample_at(const std::string& path) { return {path, "s", 60, 1, 0, 0, 1, {0, 0, 0}}; }

// Writes a mono float file with the constant value 0.25. The assertion inside returns from this
// helper only, so the calling test runs on after a failure to open the file.
void write_wav(const std::filesystem::path& path, std::size_t frames) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(frames, 0.25f);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
}

TEST(TrackRuntime, NewHandlesCopyTheTrack) {
    Track track = sampler_track({});
    track.midi_notes = {new_piano_roll_note(1, 1, 60, 100)};
    track.effects = {testing::bypassed(EffectSlot{}), EffectSlot{}};
    const TrackRuntime runtime = new_track_runtime(track);
    EXPECT_TRUE(runtime.state->sampler_enabled.load());
    EXPECT_EQ(*runtime.state->sampler_state.get(), default_quillsynth_state());
    EXPECT_EQ(*runtime.state->notes.get(), track.midi_notes);
    // One flag per effect slot, in chain order: the first slot is bypassed, the second is not.
    EXPECT_EQ(runtime.state->effect_bypass.get(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(new_track_runtime(Track{}).state->sampler_enabled.load());

    // A clone shares every handle: what one side sets, the other sees.
    TrackRuntime clone = clone_track_runtime(runtime);
    // The edit is made on a copy and published through the clone, so the original runtime can only
    // see the empty list through the state they share.
    Track changed = track;
    changed.midi_notes.clear();
    set_runtime_notes(clone, changed);
    EXPECT_TRUE(runtime.state->notes.get()->empty());
}

// A snapshot replaced while a block holds it outlives the block's copy: the
// main thread releases it, with its next publication or when asked.
TEST(TrackRuntime, ReplacedSnapshotsWaitForTheMainThread) {
    Track track = sampler_track({});
    track.midi_notes = {new_piano_roll_note(1, 1, 60, 100)};
    track.automation_lanes = {{"Gain", 1, AutomationTarget::instrument(), {{0, 0.5f}}}};
    TrackRuntime runtime = new_track_runtime(track);
    TrackEngineState& state = *runtime.state;
    Locked<AudioCache> cache;
    // Each replacement publishes the same track again. The contents stay equal, so what counts
    // here is the lifetime of the old snapshot and not its values.
    const struct {
        const char* kind;
        std::function<std::shared_ptr<const void>()> held_by_block;
        std::function<void()> replace;
    } cases[] = {
        {"notes", [&] { return state.notes.get().handle(); }, [&] { set_runtime_notes(runtime, track); }},
        {"lanes", [&] { return std::shared_ptr<const void>(state.automation_lanes.get()); },
         [&] { set_runtime_automation(runtime, track); }},
        {"sampler settings", [&] { return std::shared_ptr<const void>(state.sampler_state.get()); },
         [&] { apply_quillsynth_state(runtime, track, true, cache); }},
    };
    for (const auto& c : cases) {
        // The held snapshot is an argument, so it is fetched before the helper runs and can call
        // the replacement. Fetched later, it would be the new snapshot and nothing would be
        // waiting for release.
        testing::expect_parked_until_released(c.held_by_block(), c.replace, [&] { state.retired.release_unused(); },
                                              c.kind);
    }
}

TEST(TrackRuntime, SamplerStateLoadsSamplesIntoTheCache) {
    TempFolder temp;
    write_wav(temp / "kick.wav", 100);
    // The cache gets the application's own byte and entry limits, so the decoded file has room to
    // stay between the two calls.
    Locked<AudioCache> cache{AudioCache(kAppCacheBytes, kAppCacheEntries)};
    Track track = sampler_track({sample_at((temp / "kick.wav").string()), sample_at((temp / "missing.wav").string())});
    TrackRuntime runtime = new_track_runtime(track);
    apply_quillsynth_state(runtime, track, true, cache);
    EXPECT_EQ(cache.lock()->entry_count(), 1u);  // the missing file is skipped without a word
    const SharedAudio first = cache.lock()->get((temp / "kick.wav").string());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->samples.size(), 100u);
    apply_quillsynth_state(runtime, track, true, cache);
    EXPECT_EQ(cache.lock()->get((temp / "kick.wav").string()), first);  // not decoded again
    // The settings keep both entries although one file could not be loaded; a missing file leaves
    // a gap in the cache, not in the sampler's state.
    EXPECT_EQ(runtime.state->sampler_state.get()->samples.size(), 2u);
}

TEST(TrackRuntime, RemovingEverySampleSilencesTheSampler) {
    Locked<AudioCache> cache;
    Track track = sampler_track({sample_at("a.wav")});
    TrackRuntime runtime = new_track_runtime(track);
    // The runtime was built with one sample, so an empty list afterwards proves that the new
    // settings replaced the old ones instead of being added to them.
    track.quillsynth->samples.clear();
    apply_quillsynth_state(runtime, track, true, cache);
    EXPECT_TRUE(runtime.state->sampler_state.get()->samples.empty());
}

TEST(TrackRuntime, DisablingTheSamplerStopsItsVoicesAtOnce) {
    Locked<AudioCache> cache;
    Track track = sampler_track({});
    TrackRuntime runtime = new_track_runtime(track);
    // Voices are planted by hand because no block is played here. Three voices and a counter of 7
    // make it visible that both are reset.
    runtime.state->sampler_voices.with([](QuillSynthVoices& voices) {
        voices.voices.resize(3);
        voices.sequence_counter = 7;
    });
    apply_quillsynth_state(runtime, track, false, cache);
    EXPECT_FALSE(runtime.state->sampler_enabled.load());
    EXPECT_TRUE(runtime.state->sampler_voices.lock()->voices.empty());
    EXPECT_EQ(runtime.state->sampler_voices.lock()->sequence_counter, 0u);
}

TEST(TrackRuntime, MixStateGrowsButNeverShrinksItsScratch) {
    MixState state = new_mix_state(2, 64);
    // Growing to three tracks and 128 frames must resize the buffers of the two existing tracks as
    // well as add a third. Each then holds 128 * 16 = 2048 samples.
    ensure_mix_state(state, 3, 128);
    ASSERT_EQ(state.instrument_scratch.size(), 3u);
    for (const auto& buffer : state.instrument_scratch) EXPECT_EQ(buffer.size(), 128u * 16u);
    EXPECT_EQ(state.route_envelopes, std::vector<float>(32, 1.0f));
    EXPECT_EQ(state.mix_settings[2], default_track_mix());
    ensure_mix_state(state, 1, 32);
    // The number of buffers follows the track count down to one, but the remaining buffer keeps
    // its 2048 samples. Sized for 32 frames it would hold only 512.
    ASSERT_EQ(state.instrument_scratch.size(), 1u);
    EXPECT_EQ(state.instrument_scratch[0].size(), 128u * 16u);
}

TEST(TrackRuntime, CallbackLoadStatistics) {
    AudioLoadStats stats;
    record_callback_load(stats, 2.0f, false);
    record_callback_load(stats, 5.0f, true);
    // The last load is smaller than the one before it, so the latest value (3) and the peak (5)
    // can be told apart. Only the call flagged true counts as an overrun.
    record_callback_load(stats, 3.0f, false);
    const AudioLoadSnapshot snapshot = audio_load_snapshot(stats);
    EXPECT_EQ(snapshot.blocks, 3u);
    EXPECT_EQ(snapshot.overruns, 1u);
    EXPECT_FLOAT_EQ(snapshot.last_ms, 3.0f);
    EXPECT_FLOAT_EQ(snapshot.peak_ms, 5.0f);
}

TEST(SharedPluginInstance, BusyLockFailsProcessingButParametersWait) {
    auto [effect, plugin] = testing::make_shared_test_plugin<testing::TestEffect>();
    const SharedPluginInstance copy = clone_shared_plugin(effect);
    // The hold has to be set before the thread starts. The thread then stays inside the plugin's
    // parameter call, and with it inside the shared lock, until the flag is cleared; the loop
    // below waits until it has got there.
    plugin->hold = true;
    std::thread holder([&] { set_shared_plugin_param(effect, testing::TestEffect::kHoldParam, 0.0); });
    while (!plugin->holding) std::this_thread::yield();
    std::vector<float> in(4, 1.0f), out(4, 0.0f);
    // An audio call must not wait for another thread, so a taken lock comes back as a status at
    // once. The copy refers to the same instance and meets the same lock.
    EXPECT_EQ(process_shared_effect(copy, in, out, 2, {}), ProcessStatus::LockBusy);
    std::vector<float> instrument_out(4);
    EXPECT_EQ(process_shared_instrument(copy, instrument_out, 2, {}), ProcessStatus::LockBusy);
    // The channel counts were fixed at set-up: reading them does not wait.
    EXPECT_EQ(shared_plugin_channels(copy), (std::pair<std::size_t, std::size_t>{2, 2}));
    std::thread setter([&] { set_shared_plugin_param(copy, 1, 0.25); });  // waits for the lock
    // The setter may or may not have reached the lock by now. Either way its value is stored once
    // both threads are joined, so the checks below do not depend on timing.
    plugin->hold = false;
    holder.join();
    setter.join();
    EXPECT_DOUBLE_EQ(plugin->params.at(1), 0.25);
    ASSERT_EQ(process_shared_effect(copy, in, out, 2, {}), ProcessStatus::Ok);
    // The input of 1.0 comes out as 0.25, which shows that the parameter set through the copy
    // reached the instance that processes the audio.
    EXPECT_FLOAT_EQ(out[0], 0.25f);
}

TEST(SharedPluginInstance, CallsReachTheInstance) {
    auto [instrument, plugin] = testing::make_shared_test_plugin<testing::TestInstrument>(4);
    // The pair holds inputs first, then outputs: an instrument has no audio input, and this one
    // was made with four output channels.
    EXPECT_EQ(shared_plugin_channels(instrument), (std::pair<std::size_t, std::size_t>{0, 4}));
    ASSERT_TRUE(load_shared_plugin_state(instrument, StateBlob{1, 2}, std::nullopt).ok());
    EXPECT_EQ(save_shared_plugin_state(instrument).first, (StateBlob{1, 2}));
    EXPECT_EQ(list_shared_plugin_params(instrument).size(), 1u);
    EXPECT_FALSE(shared_plugin_params_disabled(instrument));
    // A parameter without a known value gives an empty optional, which a caller can tell apart
    // from a real value of 0.
    EXPECT_EQ(shared_plugin_param_value(instrument, 1), std::nullopt);
    unload_shared_plugin(instrument);
    EXPECT_TRUE(plugin->unloaded);
    // The next call is made to fail inside the plugin. The lock is free this time, so the result
    // has to be Failed and not LockBusy.
    plugin->fail_next = true;
    std::vector<float> out(8);
    EXPECT_EQ(process_shared_instrument(instrument, out, 2, {}), ProcessStatus::Failed);
}

}  // namespace
}  // namespace velmora
