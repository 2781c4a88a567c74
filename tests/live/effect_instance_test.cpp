// resolve_effect_instance: a track's live effect chain kept in step with its
// effect list, with the real test effects and the CLAP probe (whose log shows
// each load and each unload step) copied into the `synths` folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/instrument_fixture.h"
#include "support/recording_plugin.h"
#include "support/temp_folder.h"
#include "support/effect_slots.h"
#include "app/live_plugins/effect_instance_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::ScopedEnv;

constexpr std::size_t kFrames = 128;
constexpr const char* kGainClapId = "org.velmora.tests.gain";

class EffectInstances : public testing::InstrumentFixture {
protected:
    // A track with the effects and, for each, one stored parameter whose
    // value tells the effects apart (0.1, 0.2, ...).
    static Track effects_track(const std::vector<std::string>& paths) {
        Track track = instrument_track(std::nullopt);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EffectSlot slot = testing::effect_slot(
                paths[i], {{"P" + std::to_string(i), static_cast<std::uint32_t>(i), 0.1f * static_cast<float>(i + 1)}});
            track.effects.push_back(i % 2 == 1 ? testing::bypassed(std::move(slot)) : std::move(slot));
        }
        return track;
    }

    static std::vector<std::optional<std::string>> clap_ids(const Track& track) {
        std::vector<std::optional<std::string>> ids;
        for (const EffectSlot& slot : track.effects) ids.push_back(slot.clap_id);
        return ids;
    }

    std::size_t probe_count(const std::string& call) const { return count_of(probe_log(), call); }

    static std::vector<std::string> param_names(const SharedPluginInstance& instance) {
        std::vector<std::string> names;
        for (const PluginParamInfo& param : list_shared_plugin_params(instance)) names.push_back(param.name);
        return names;
    }

    // One block of a constant 0.5 input; the first output sample.
    static float run_block(const SharedPluginInstance& effect) {
        std::vector<float> in(kFrames * 2, 0.5f);
        std::vector<float> out(kFrames * 2, 0.0f);
        EXPECT_EQ(process_shared_effect(effect, in, out, 2, {}), ProcessStatus::Ok);
        return out[0];
    }

    // The probe is an effect here: stereo in, stereo out.
    ScopedEnv probe_as_effect_{"VELMORA_PROBE_KIND", "effect"};
};

TEST_F(EffectInstances, BuildsTheChainOnceAndGivesEachSlot) {
    const std::string vst3 = install(VELMORA_TEST_GAIN_VST3);
    const std::string clap = install(VELMORA_TEST_GAIN_CLAP);
    use_tracks({effects_track({vst3, clap})});

    const std::optional<SharedPluginInstance> first = resolve_effect_instance(*app, 0, 0, 2);
    const std::optional<SharedPluginInstance> second = resolve_effect_instance(*app, 0, 1, 2);

    ASSERT_TRUE(first && second);
    EXPECT_EQ(app->track_runtimes[0].effects.size(), 2u);
    // Only the VST3 instance tells its values: the slots keep the effect order.
    EXPECT_TRUE(shared_plugin_param_value(*first, list_shared_plugin_params(*first).at(0).id).has_value());
    EXPECT_FALSE(shared_plugin_param_value(*second, list_shared_plugin_params(*second).at(0).id).has_value());
    EXPECT_EQ(shared_plugin_channels(*first), (std::pair<std::size_t, std::size_t>{2, 2}));
    EXPECT_EQ(shared_plugin_channels(*second), (std::pair<std::size_t, std::size_t>{2, 2}));
    // A CLAP effect stored without an id gets its file's first plug-in id.
    EXPECT_EQ(clap_ids(app->project.tracks[0]), (std::vector<std::optional<std::string>>{std::nullopt, kGainClapId}));
    EXPECT_TRUE(app->retired_plugins.empty());
    EXPECT_FALSE(resolve_effect_instance(*app, 0, 2, 2).has_value());
}

TEST_F(EffectInstances, ClapIdsArePaddedUpToTheEffectCount) {
    Track track = effects_track({install(VELMORA_TEST_GAIN_CLAP), install(VELMORA_TEST_GAIN_VST3)});
    for (EffectSlot& slot : track.effects) slot.listed.clap_id = false;  // a file without CLAP ids
    use_tracks({track});

    ASSERT_TRUE(resolve_effect_instance(*app, 0, 0, 2).has_value());

    const std::vector<EffectSlot>& effects = app->project.tracks[0].effects;
    EXPECT_EQ(clap_ids(app->project.tracks[0]), (std::vector<std::optional<std::string>>{kGainClapId, std::nullopt}));
    EXPECT_TRUE(effects[0].listed.clap_id && effects[1].listed.clap_id);
}

TEST_F(EffectInstances, MissingEffectFileIsClearedFromTrackAndEngine) {
    const std::string vst3 = install(VELMORA_TEST_GAIN_VST3);
    const std::string clap = install(VELMORA_TEST_GAIN_CLAP);
    const std::string probe = install_in(VELMORA_PROBE_CLAP, "Third");
    use_tracks({effects_track({vst3, clap, probe})});
    const std::optional<SharedPluginInstance> first = resolve_effect_instance(*app, 0, 0, 2);
    const std::optional<SharedPluginInstance> third = resolve_effect_instance(*app, 0, 2, 2);
    ASSERT_TRUE(first && third);
    run_block(*third);
    // The first effect turned down to -60 dB, to know it again afterwards.
    set_shared_plugin_param(*first, list_shared_plugin_params(*first).at(0).id, 0.0);
    run_block(*first);
    std::filesystem::remove_all(temp_ / "cwd/synths/Third");
    mark_clean(*app);

    EXPECT_FALSE(resolve_effect_instance(*app, 0, 2, 2).has_value());
    EXPECT_TRUE(app->dirty);  // the cleared effect must not come back with the saved file

    const Track& track = app->project.tracks[0];
    ASSERT_EQ(track.effects.size(), 2u);
    EXPECT_EQ(track.effects[0].path, vst3);
    EXPECT_EQ(track.effects[1].path, clap);
    EXPECT_EQ(clap_ids(track), (std::vector<std::optional<std::string>>{std::nullopt, kGainClapId}));
    EXPECT_EQ(app->status_text, "Missing effect cleared: VelmoraProbe");
    // The third instance is unloaded and parked; the other two stay as they are.
    EXPECT_EQ(probe_count("plugin.stop_processing"), 1u);
    EXPECT_EQ(probe_count("plugin.destroy"), 0u);
    ASSERT_EQ(app->retired_plugins.size(), 1u);
    ASSERT_EQ(app->track_runtimes[0].effects.size(), 2u);
    const std::optional<SharedPluginInstance> still_first = resolve_effect_instance(*app, 0, 0, 2);
    ASSERT_TRUE(still_first.has_value());
    EXPECT_NEAR(run_block(*still_first), 0.0005f, 1e-6f);
    EXPECT_EQ(app->retired_plugins.size(), 1u);
}

TEST_F(EffectInstances, EffectOutsideThePluginFoldersIsClearedWithoutBeingOpened) {
    use_tracks({effects_track({VELMORA_PROBE_CLAP})});

    EXPECT_FALSE(resolve_effect_instance(*app, 0, 0, 2).has_value());

    EXPECT_TRUE(app->project.tracks[0].effects.empty());
    EXPECT_EQ(app->status_text, "Missing effect cleared: VelmoraProbe");
    EXPECT_TRUE(probe_log().empty());
}

TEST_F(EffectInstances, FailingEffectKeepsAnEmptySlotAndIsNotLoadedAgain) {
    ScopedEnv failing("VELMORA_PROBE_FAIL", "activate");
    const std::string probe = install(VELMORA_PROBE_CLAP);
    const std::string gain = install(VELMORA_TEST_GAIN_VST3);
    use_tracks({effects_track({probe, gain})});
    app->status_text = "untouched";

    EXPECT_FALSE(resolve_effect_instance(*app, 0, 0, 2).has_value());
    const std::optional<SharedPluginInstance> second = resolve_effect_instance(*app, 0, 1, 2);

    // The gain stays in the slot of its path, where its bypass flag and
    // automation address it.
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(param_names(*second), (std::vector<std::string>{"Gain"}));
    ASSERT_EQ(app->track_runtimes[0].effects.size(), 2u);
    EXPECT_FALSE(app->track_runtimes[0].effects[0].has_value());
    EXPECT_EQ(app->status_text, "untouched");
    // The panel asks every frame: the chain with the empty slot is not loaded again.
    for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(resolve_effect_instance(*app, 0, 1, 2).has_value());
    EXPECT_EQ(probe_count("plugin.init"), 1u);
    EXPECT_TRUE(app->retired_plugins.empty());

    // A changed effect list is a new chain: it is loaded (and fails) once more.
    app->project.tracks[0].effects.push_back(testing::effect_slot("native:sampler"));
    for (int frame = 0; frame < 3; ++frame) resolve_effect_instance(*app, 0, 1, 2);
    EXPECT_EQ(probe_count("plugin.init"), 2u);
    EXPECT_EQ(app->retired_plugins.size(), 1u);
    EXPECT_EQ(app->track_runtimes[0].effects.size(), 3u);

    // So is a list of the same length whose empty slot's effect was replaced.
    app->project.tracks[0].effects[0].path = gain;
    ASSERT_TRUE(resolve_effect_instance(*app, 0, 0, 2).has_value());
    EXPECT_EQ(app->retired_plugins.size(), 2u);
}

TEST_F(EffectInstances, BuiltInEffectKeepsAnEmptySlotAndDoesNotCauseReloads) {
    use_tracks({effects_track({"native:sampler", install(VELMORA_PROBE_CLAP)})});

    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_FALSE(resolve_effect_instance(*app, 0, 0, 2).has_value());
        const std::optional<SharedPluginInstance> probe = resolve_effect_instance(*app, 0, 1, 2);
        ASSERT_TRUE(probe.has_value());
    }

    EXPECT_EQ(probe_count("plugin.init"), 1u);
    EXPECT_EQ(app->project.tracks[0].effects.size(), 2u);
    EXPECT_EQ(app->track_runtimes[0].effects.size(), 2u);
}

TEST_F(EffectInstances, NewTrackHandlesTryAShortChainAgain) {
    ScopedEnv failing("VELMORA_PROBE_FAIL", "activate");
    use_tracks({effects_track({install(VELMORA_PROBE_CLAP)})});
    resolve_effect_instance(*app, 0, 0, 2);
    resolve_effect_instance(*app, 0, 0, 2);
    ASSERT_EQ(probe_count("plugin.init"), 1u);

    app->track_runtimes[0] = new_track_runtime(app->project.tracks[0]);
    resolve_effect_instance(*app, 0, 0, 2);

    EXPECT_EQ(probe_count("plugin.init"), 2u);
}

TEST_F(EffectInstances, ChangedChainIsRetiredAtOnceWhileStopped) {
    use_tracks({effects_track({install(VELMORA_PROBE_CLAP)})});
    const std::optional<SharedPluginInstance> probe = resolve_effect_instance(*app, 0, 0, 2);
    ASSERT_TRUE(probe.has_value());
    run_block(*probe);

    app->project.tracks[0] = effects_track({install(VELMORA_TEST_GAIN_VST3), "native:sampler"});
    ASSERT_TRUE(resolve_effect_instance(*app, 0, 0, 2).has_value());

    EXPECT_EQ(probe_count("plugin.stop_processing"), 1u);
    EXPECT_EQ(probe_count("plugin.destroy"), 0u);
    EXPECT_EQ(app->retired_plugins.size(), 1u);
}

// The running output callback processes the instances it was handed at the
// start; one taken out of the chain meanwhile keeps working until the stream
// is gone, and only then is it stopped. It is released only at exit.
TEST_F(EffectInstances, ChainChangedWhilePlayingIsUnloadedOnlyAfterTheOutputStops) {
    use_tracks({effects_track({install(VELMORA_PROBE_CLAP)})});
    std::optional<SharedPluginInstance> probe = resolve_effect_instance(*app, 0, 0, 2);
    ASSERT_TRUE(probe.has_value());
    run_block(*probe);
    testing::Journal journal = testing::new_journal();
    app->live.output_stream = std::make_unique<testing::RecordingConnection>(journal, "output");
    app->live.playing = true;

    app->project.tracks[0] = effects_track({install(VELMORA_TEST_GAIN_VST3), "native:sampler"});
    const std::optional<SharedPluginInstance> gain = resolve_effect_instance(*app, 0, 0, 2);

    ASSERT_TRUE(gain.has_value());
    EXPECT_EQ(param_names(*gain), (std::vector<std::string>{"Gain"}));
    EXPECT_EQ(app->retired_plugins.size(), 1u);
    run_block(*probe);  // the callback's copy still processes it
    EXPECT_EQ(probe_count("plugin.stop_processing"), 0u);
    EXPECT_EQ(probe_count("plugin.start_processing"), 1u);

    stop_playback(*app);
    ASSERT_EQ(journal->size(), 1u);  // the output is closed
    resolve_effect_instance(*app, 0, 0, 2);

    EXPECT_EQ(probe_count("plugin.stop_processing"), 1u);
    EXPECT_EQ(probe_count("plugin.destroy"), 0u);
    finish_live_retirements(*app);
    EXPECT_EQ(probe_count("plugin.stop_processing"), 1u);  // prepared once

    probe.reset();
    app.reset();
    EXPECT_EQ(probe_count("plugin.destroy"), 1u);
}

TEST_F(EffectInstances, RetirementWaitsForACallbackStillRunning) {
    testing::Journal journal = testing::new_journal();
    use_tracks({effects_track({})});
    app->engine->callbacks_running.store(1);

    retire_live_instance(*app, testing::recording_instance(journal, "late").shared);
    finish_live_retirements(*app);
    EXPECT_TRUE(journal->empty());

    app->engine->callbacks_running.store(0);
    finish_live_retirements(*app);
    EXPECT_EQ(*journal, (std::vector<std::string>{"unload late"}));
    ASSERT_EQ(app->retired_plugins.size(), 1u);
}

TEST_F(EffectInstances, UnknownTrackOrSlotGivesNothing) {
    use_tracks({effects_track({})});
    app->status_text = "untouched";

    EXPECT_FALSE(resolve_effect_instance(*app, 3, 0, 2).has_value());
    EXPECT_FALSE(resolve_effect_instance(*app, 0, 0, 2).has_value());

    app->track_runtimes.clear();  // a track without engine handles
    app->project.tracks[0].effects.push_back(testing::effect_slot(install(VELMORA_TEST_GAIN_VST3)));
    EXPECT_FALSE(resolve_effect_instance(*app, 0, 0, 2).has_value());
    EXPECT_EQ(app->status_text, "untouched");
}

}  // namespace
}  // namespace velmora
