// General MIDI presets written for a real plug-in (the test synth under
// another name) into the preset folders of a sandboxed application, read
// back, and loaded into tracks and their live instruments.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/model/base64.h"
#include "app/model/json_codec.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "app/quillsynth/gm_presets.h"
#include "app/quillsynth/preset_load.h"
#include "support/stored_param_lists.h"
#include "support/test_plugins.h"
#include "support/test_synth_copies.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/live_plugins/refresh_track_commands.h"
#include "app/quillsynth/gm_preset_commands.h"
#include "app/quillsynth/preset_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// Counts the direct entries only. A missing folder gives 0, because directory_iterator would throw
// on it, so a result of 0 does not tell an empty folder from an absent one.
std::size_t files_in(const fs::path& folder) {
    if (!fs::is_directory(folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Uses EXPECT because an ASSERT cannot return from a function that yields a value. After a failed
// read the caller gets an empty preset, so its own checks go on without touching a missing result.
Vst3PresetFile read_back(const fs::path& file) {
    auto preset = read_preset_file(file);
    EXPECT_TRUE(preset.ok()) << file << ": " << preset.error();
    return preset.ok() ? *preset : Vst3PresetFile{};
}

// Installs the test synth as "Glass_Synth" and lists its parameters once. The tests build the
// expected presets from that listing with build_gm_preset and compare them with what the commands
// wrote or loaded.
class GmPresetCommands : public testing::TestSynthCopies {
protected:
    GmPresetCommands() {
        synth = install_test_synth("Glass_Synth").string();
        auto listed = scan_vst3_parameters(synth);
        // ASSERT cannot be used in a constructor, so a failed listing is reported here and params
        // stays empty.
        EXPECT_TRUE(listed.ok()) << listed.error();
        if (listed.ok()) params = *listed;
    }

    // Replaces the whole track list with one track, so the returned index is 0. The sync gives the
    // track its entry in track_runtimes, which give_live_instrument later looks up with at().
    std::size_t synth_track() {
        Track track;
        track.name = "Keys";
        track.instrument_path = synth;
        app->project.tracks = {track};
        sync_tracks_to_engine(*app);
        return 0;
    }

    // The folder is named with a space where the file name "Glass_Synth" has an underscore.
    fs::path synth_folder(const fs::path& presets) const { return presets / "Glass Synth"; }

    std::string synth;
    std::vector<PluginParamInfo> params;
};

TEST_F(GmPresetCommands, WritesAllProgramsIntoTheGlobalFolderAsBuiltFromTheListing) {
    ASSERT_FALSE(params.empty());
    // The 5 does not narrow what is written: all 128 programs get a file.
    ASSERT_TRUE(generate_gm_presets(*app, synth, 5).ok());
    EXPECT_EQ(global_presets_folder(*app), temp_ / "appdata/Velmora/assets/presets");
    EXPECT_EQ(files_in(synth_folder(global_presets())), 128u);
    // Both ends of the program range and one from between are compared in full; for the others the
    // file count has to do.
    for (const std::uint8_t program : {0, 24, 127}) {
        const fs::path file = gm_preset_path(global_presets(), synth, program);
        EXPECT_EQ(read_back(file), build_gm_preset(synth, params, program)) << file;
    }
    // Without a project folder there is no second copy.
    EXPECT_FALSE(project_presets_folder(*app).has_value());
}

TEST_F(GmPresetCommands, FillsTheProjectFolderTooAndNeverOverwrites) {
    app->project_path = (temp_ / "song").string();
    // The file is put at the exact path of program 3 before the first run. The 128 files counted
    // below therefore include it, and only 127 are new in the project folder.
    const fs::path edited = gm_preset_path(temp_ / "song/assets/presets", synth, 3);
    write_text(edited, "the user's own");
    ASSERT_TRUE(generate_gm_presets(*app, synth, 0).ok());
    EXPECT_EQ(files_in(synth_folder(global_presets())), 128u);
    EXPECT_EQ(files_in(synth_folder(temp_ / "song/assets/presets")), 128u);
    EXPECT_EQ(read_text(edited), "the user's own");

    // A second run leaves every file that exists as it is.
    const fs::path global_file = gm_preset_path(global_presets(), synth, 7);
    // Replaces a file that the first run generated, so the second run meets content that differs
    // from what it would write itself.
    write_text(global_file, "kept");
    ASSERT_TRUE(generate_gm_presets(*app, synth, 0).ok());
    EXPECT_EQ(read_text(global_file), "kept");
}

TEST_F(GmPresetCommands, AClapInstrumentIsLoadedOnlyToListItsParameters) {
    // The underscore in the module name becomes a space in both the preset folder and the plugin
    // name stored in the preset.
    const fs::path module = temp_ / "cwd/synths/Clap_Keys.clap";
    fs::copy_file(VELMORA_TEST_SYNTH_CLAP, module);
    ASSERT_TRUE(generate_gm_presets(*app, module.string(), 0).ok());
    EXPECT_EQ(files_in(global_presets() / "Clap Keys"), 128u);
    const Vst3PresetFile piano = read_back(gm_preset_path(global_presets(), module.string(), 0));
    EXPECT_EQ(piano.plugin, "Clap Keys");
    // The same parameters as the VST3 build of the synth, by name; the
    // values are normalised, as the CLAP host lists its defaults.
    std::vector<std::string> names;
    // The names are collected in listing order, so the comparison also fails if the CLAP build
    // lists the same parameters in another order.
    for (const PluginParamInfo& param : params) names.push_back(param.name);
    EXPECT_EQ(piano.param_names, names);
    for (const float value : piano.param_values) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
}

TEST_F(GmPresetCommands, RefusesWhatHasNoParameters) {
    const auto native = generate_gm_presets(*app, "native:quillsynth", 0);
    ASSERT_FALSE(native.ok());
    EXPECT_EQ(native.error(), "Native plugins do not support GM presets");

    // A bundle without a module cannot be listed: the host's error, no files.
    const fs::path empty = temp_ / "cwd/synths/Empty/Empty.vst3";
    fs::create_directories(empty / "Contents/x86_64-linux");
    EXPECT_FALSE(generate_gm_presets(*app, empty.string(), 0).ok());
    // files_in gives 0 whether the folder was never made or was left empty; either is accepted
    // here.
    EXPECT_EQ(files_in(global_presets() / "Empty"), 0u);
}

TEST_F(GmPresetCommands, ApplyGeneratesOnDemandAndSetsTheTracksParameters) {
    const std::size_t t = synth_track();
    refresh_track(*app, t);
    // No preset has been generated yet, so applying program 40 has to write the files first. The
    // count at the end shows that the whole set of 128 was written and not just the one asked for.
    ASSERT_TRUE(apply_gm_preset(*app, t, 40).ok());
    const Vst3PresetFile expected = build_gm_preset(synth, params, 40);
    EXPECT_EQ(testing::param_ids(app->project.tracks[t].instrument_params), expected.param_ids);
    EXPECT_EQ(testing::param_values(app->project.tracks[t].instrument_params), expected.param_values);
    EXPECT_EQ(files_in(synth_folder(global_presets())), 128u);
}

TEST_F(GmPresetCommands, TheProjectsPresetWinsOverTheGlobalOne) {
    const std::size_t t = synth_track();
    refresh_track(*app, t);
    // Generated before project_path is set, so only the global folder is filled. The project
    // folder then holds nothing but the preset written by hand below.
    ASSERT_TRUE(generate_gm_presets(*app, synth, 0).ok());
    app->project_path = (temp_ / "song").string();
    Vst3PresetFile own = build_gm_preset(synth, params, 0);
    // One value for all parameters makes any value taken from the global preset stand out.
    for (float& value : own.param_values) value = 0.125f;
    write_text(gm_preset_path(temp_ / "song/assets/presets", synth, 0), json::to_json(own));
    ASSERT_TRUE(apply_gm_preset(*app, t, 0).ok());
    for (const float value : testing::param_values(app->project.tracks[t].instrument_params)) {
        EXPECT_FLOAT_EQ(value, 0.125f);
    }
}

TEST_F(GmPresetCommands, ApplyFailsWithoutAnInstrumentOrForTheBuiltInSampler) {
    Track bare;
    Track sampler;
    sampler.instrument_path = "native:quillsynth";
    app->project.tracks = {bare, sampler};
    const auto none = apply_gm_preset(*app, 0, 0);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "No instrument loaded");
    // Index 7 is past the two tracks. It gives the same error as a track without an instrument
    // instead of an out-of-range access.
    EXPECT_EQ(apply_gm_preset(*app, 7, 0).error(), "No instrument loaded");
    const auto native = apply_gm_preset(*app, 1, 0);
    ASSERT_FALSE(native.ok());
    EXPECT_EQ(native.error(), "Native plugins do not support GM presets");
}

// Puts a TestInstrument in place of the track's live plug-in, so a test can see what
// load_preset_file sent to it: single values end up in params, a state in state. The stored track
// is checked separately, since a load changes both.
class PresetIntoLiveInstrument : public GmPresetCommands {
protected:
    // Not owned: the track's runtime holds the instrument, and this pointer is good only as long
    // as it does.
    testing::TestInstrument* live = nullptr;

    // The track must already have a runtime, so synth_track comes first; at() throws otherwise.
    void give_live_instrument(std::size_t t) {
        auto instrument = std::make_unique<testing::TestInstrument>();
        // Taken before the move, which leaves the unique_ptr empty.
        live = instrument.get();
        app->track_runtimes.at(t).instrument = SharedPluginInstance(std::move(instrument));
    }

    // The file name is fixed, so a second call in the same test replaces the first preset.
    fs::path write_preset(Vst3PresetFile preset) {
        const fs::path file = temp_ / "p.velmopreset.json";
        write_text(file, json::to_json(preset));
        return file;
    }
};

TEST_F(PresetIntoLiveInstrument, ValuesAloneAreSentOneByOne) {
    const std::size_t t = synth_track();
    app->project.tracks[t].instrument_params = {{"A", 1, 0.0f}, {"B", 2, 0.0f}};
    give_live_instrument(t);
    // An empty listing gives a preset whose plugin name fits the track's instrument but whose
    // parameter lists are empty, ready to be filled by the test.
    Vst3PresetFile preset = build_gm_preset(synth, {}, 0);
    // The ids are in the opposite order to the track's, so the values must be matched by id:
    // parameter 2 gets 0.75 and parameter 1 gets 0.25. Matching by position would swap them.
    preset.param_ids = {2, 1};
    preset.param_values = {0.75f, 0.25f};
    ASSERT_TRUE(load_preset_file(*app, t, write_preset(preset)).ok());
    EXPECT_DOUBLE_EQ(live->params.at(1), 0.25);
    EXPECT_DOUBLE_EQ(live->params.at(2), 0.75);
    EXPECT_TRUE(live->state.empty());
}

TEST_F(PresetIntoLiveInstrument, AStateIsSentInsteadOfTheValues) {
    const std::size_t t = synth_track();
    app->project.tracks[t].instrument_params = {{"A", 1, 0.0f}};
    give_live_instrument(t);
    Vst3PresetFile preset = build_gm_preset(synth, {}, 0);
    preset.param_ids = {1};
    preset.param_values = {0.5f};
    // States are kept as base64 text in the preset file; the track and the instrument get the
    // decoded bytes 4 and 5.
    preset.component_state = base64_encode(StateBlob{4, 5});
    ASSERT_TRUE(load_preset_file(*app, t, write_preset(preset)).ok());
    EXPECT_EQ(live->state, (StateBlob{4, 5}));
    // The preset does carry 0.5 for parameter 1, yet it is not sent once a state is there.
    EXPECT_EQ(live->params.count(1), 0u);
    EXPECT_EQ(app->project.tracks[t].plugin_state_component, (StateBlob{4, 5}));
    // load_preset_file itself leaves the project unmarked, even though it changed the track.
    EXPECT_FALSE(app->dirty);
}

TEST_F(PresetIntoLiveInstrument, AnotherInstrumentsPresetChangesNothing) {
    const std::size_t t = synth_track();
    app->project.tracks[t].instrument_params = {{"A", 1, 0.3f}};
    give_live_instrument(t);
    // The plugin name becomes "Other", which does not match "Glass Synth". The load has to fail
    // before it touches anything: the track keeps 0.3 and the instrument receives no value.
    Vst3PresetFile preset = build_gm_preset("/x/Other.vst3", {{"A", 0.9, 1}}, 0);
    const auto loaded = load_preset_file(*app, t, write_preset(preset));
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "Preset plugin does not match current instrument");
    EXPECT_EQ(testing::param_values(app->project.tracks[t].instrument_params), (std::vector<float>{0.3f}));
    EXPECT_EQ(live->params.count(1), 0u);
}

TEST_F(PresetIntoLiveInstrument, ASamplerPresetsSamplesAreFoundBesideIt) {
    Track sampler;
    sampler.instrument_path = "native:quillsynth";
    app->project.tracks = {sampler};
    sync_tracks_to_engine(*app);
    Vst3PresetFile preset;
    preset.name = "Drums";
    preset.plugin = "QuillSynth";
    const fs::path file = temp_ / "presets/QuillSynth/Drums.velmopreset.json";
    write_text(file, json::to_json(preset));
    // The plugin name fits the sampler, but the preset has no sampler state, and that is an error
    // of its own.
    const auto missing = load_preset_file(*app, 0, file);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "QuillSynth preset data missing");

    QuillSynthState state;
    state.folder = "Drums_samples";
    state.samples.resize(2);
    // A relative path is resolved against the folder of the preset file, not the working
    // directory, so a preset can be moved together with its samples. The absolute path of the
    // second sample is kept as it is.
    state.samples[0].path = "Drums_samples/kick.wav";
    state.samples[1].path = "/elsewhere/snare.wav";
    preset.quillsynth = state;
    write_text(file, json::to_json(preset));
    ASSERT_TRUE(load_preset_file(*app, 0, file).ok());
    const QuillSynthState& loaded = app->project.tracks[0].quillsynth.value();
    EXPECT_EQ(loaded.folder, (file.parent_path() / "Drums_samples").string());
    EXPECT_EQ(loaded.samples[0].path, (file.parent_path() / "Drums_samples/kick.wav").string());
    EXPECT_EQ(loaded.samples[1].path, "/elsewhere/snare.wav");
}

}  // namespace
}  // namespace velmora
