// Preset folders and putting a preset into a track's stored data, as plain
// functions on the records.

#include "app/quillsynth/preset_load.h"

#include <gtest/gtest.h>

#include "app/core/file_io.h"
#include "app/model/base64.h"
#include "app/quillsynth/preset_folders.h"
#include "support/stored_param_lists.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::param_ids;
using testing::param_names;
using testing::param_values;

// Builds a parameter list from columns that may differ in length. The longest column sets the
// count, and a field past the end of its column keeps the StoredParam default. With three names,
// three ids and one value, the second and third parameters have no value set, which is how the
// tests describe incomplete tracks.
std::vector<StoredParam> stored(std::vector<std::string> names, std::vector<std::uint32_t> ids,
                                std::vector<float> values) {
    std::vector<StoredParam> params(std::max({names.size(), ids.size(), values.size()}));
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i < names.size()) params[i].name = names[i];
        if (i < ids.size()) params[i].id = ids[i];
        if (i < values.size()) params[i].value = values[i];
    }
    return params;
}

// The plugin name is fixed at "Synth". The tracks in the storing tests have no instrument path and
// still take the values, so store_preset_in_track does not check the fit; a caller has to ask
// preset_fits_instrument first.
Vst3PresetFile preset(std::vector<std::string> names, std::vector<std::uint32_t> ids, std::vector<float> values) {
    Vst3PresetFile file;
    file.name = "p";
    file.plugin = "Synth";
    file.param_names = std::move(names);
    file.param_ids = std::move(ids);
    file.param_values = std::move(values);
    return file;
}

TEST(PresetFolders, GlobalBesideSettingsProjectInsideItsFolder) {
    EXPECT_EQ(global_presets_folder_for("/home/u/.config/Velmora/settings.velmo.json"),
              std::filesystem::path("/home/u/.config/Velmora/assets/presets"));
    // A bare file name has no parent folder, so the current folder "." stands in for it.
    EXPECT_EQ(global_presets_folder_for("settings.velmo.json"), std::filesystem::path("./assets/presets"));
    // White space around the project path is trimmed, and a path of nothing else gives no folder
    // at all, as the last check shows.
    EXPECT_EQ(project_presets_folder_for("  /music/song \n"), std::filesystem::path("/music/song/assets/presets"));
    // Unescaped, the text starts with \\?\, the Windows prefix for extended-length paths, which is
    // removed before the preset folder is appended.
    EXPECT_EQ(project_presets_folder_for("\\\\?\\/music/song"), std::filesystem::path("/music/song/assets/presets"));
    EXPECT_FALSE(project_presets_folder_for(" \t").has_value());
}

TEST(PresetFolders, NamedPresetIsSanitisedAndABlankNameRefused) {
    const auto path = named_preset_path("/p", "/x/Warm_Pad.vst3", "Lead: bright");
    ASSERT_TRUE(path.ok()) << path.error();
    // The colon, which Windows does not allow in file names, becomes an underscore; the space
    // stays.
    EXPECT_EQ(*path, std::filesystem::path("/p/Warm Pad/Lead_ bright.velmopreset.json"));
    const auto blank = named_preset_path("/p", "/x/Warm_Pad.vst3", "  ");
    ASSERT_FALSE(blank.ok());
    EXPECT_EQ(blank.error(), "Preset name required");
}

TEST(PresetFitsInstrument, ComparesWithTheDisplayNameIgnoringCase) {
    Vst3PresetFile file = preset({}, {}, {});
    file.plugin = "warm pad";
    EXPECT_TRUE(preset_fits_instrument(file, "/plugins/Warm_Pad.vst3"));
    // The whole name must be equal: "warm pad" is only the beginning of "Warm Pads".
    EXPECT_FALSE(preset_fits_instrument(file, "/plugins/Warm_Pads.vst3"));
    file.plugin = "QUILLSYNTH";
    EXPECT_TRUE(preset_fits_instrument(file, "native:quillsynth"));
}

// Each case stores the same preset, id 5 with 0.2 and id 9 with 0.8. When the track's ids and
// values pair up, they are matched by id. When they do not, the preset's two lists replace them.
TEST(StorePresetInTrack, ById) {
    struct Case {
        const char* what;
        std::vector<StoredParam> track;
        std::vector<std::uint32_t> expected_ids;
        std::vector<float> expected_values;
    };
    // In the first row id 9 takes 0.8, id 5 takes 0.2, and id 3, unknown to the preset, keeps 0.5.
    // In the last row three ids face one value, so the pairs cannot be relied on and the preset's
    // ids and values are taken instead.
    const Case cases[] = {
        {"ids the preset knows take its values", stored({"a", "b", "c"}, {9, 5, 3}, {0.0f, 0.0f, 0.5f}), {9, 5, 3},
         {0.8f, 0.2f, 0.5f}},
        {"a track without ids takes both lists", stored({"a", "b"}, {}, {}), {5, 9}, {0.2f, 0.8f}},
        {"ids and values that do not pair up are replaced", stored({"a", "b", "c"}, {9, 5, 3}, {0.1f}), {5, 9},
         {0.2f, 0.8f}},
    };
    for (const Case& c : cases) {
        Track track;
        track.instrument_params = c.track;
        store_preset_in_track(track, preset({"x", "y"}, {5, 9}, {0.2f, 0.8f}), {});
        EXPECT_EQ(param_ids(track.instrument_params), c.expected_ids) << c.what;
        EXPECT_EQ(param_values(track.instrument_params), c.expected_values) << c.what;
        // The names stay the track's own in every case; the preset's "x" and "y" are not stored,
        // even where its ids are.
        EXPECT_EQ(param_names(track.instrument_params), param_names(c.track)) << c.what;
    }
}

TEST(StorePresetInTrack, ByNormalisedNameWhenThePresetHasNoIds) {
    Track track;
    track.instrument_params = stored({"Filter Cutoff", "Res"}, {}, {0.3f});
    // Case and the underscore are ignored, so "FILTER_cutoff" finds "Filter Cutoff" and sets 0.9.
    // "Res" is not taken for "Resonance": names must be equal once normalised, and the 0.4 goes
    // unused.
    store_preset_in_track(track, preset({"FILTER_cutoff", "Resonance"}, {}, {0.9f, 0.4f}), {});
    // The values are first padded to the names with 0.
    EXPECT_EQ(param_values(track.instrument_params), (std::vector<float>{0.9f, 0.0f}));
    EXPECT_EQ(param_names(track.instrument_params), (std::vector<std::string>{"Filter Cutoff", "Res"}));

    // Surplus values past the names go; a preset without values changes nothing.
    track.instrument_params = stored({"Res"}, {}, {0.3f, 0.6f});
    // One name stands against two values: the second, 0.6, is dropped and the first becomes 0.1.
    store_preset_in_track(track, preset({"res"}, {}, {0.1f}), {});
    EXPECT_EQ(param_values(track.instrument_params), (std::vector<float>{0.1f}));
    track.instrument_params = stored({"Res"}, {}, {0.3f});
    store_preset_in_track(track, preset({"res"}, {}, {}), {});
    EXPECT_EQ(param_values(track.instrument_params), (std::vector<float>{0.3f}));
}

TEST(StorePresetInTrack, OnlyNonEmptyStateBlobsReplaceTheTracks) {
    Track track;
    track.plugin_state_component = StateBlob{1, 2};
    track.plugin_state_controller = StateBlob{3};
    // The component state is replaced by the single byte 7. The empty controller state counts as
    // "none given", so the track keeps its byte 3 instead of being cleared.
    store_preset_in_track(track, preset({}, {}, {}), PresetStates{.component = {7}, .controller = {}});
    EXPECT_EQ(track.plugin_state_component, (StateBlob{7}));
    EXPECT_EQ(track.plugin_state_controller, (StateBlob{3}));
}

// The component decodes well, but the result as a whole is an error, so a caller does not end up
// with one half of a plug-in's state.
TEST(DecodePresetStates, ABadBlobFailsWhateverTheOtherHolds) {
    Vst3PresetFile file = preset({}, {}, {});
    file.component_state = base64_encode(StateBlob{1, 2, 3});
    file.controller_state = "not base64!";
    EXPECT_FALSE(decode_preset_states(file).ok());
    file.controller_state = "";
    const auto states = decode_preset_states(file);
    ASSERT_TRUE(states.ok()) << states.error();
    EXPECT_EQ(states->component, (StateBlob{1, 2, 3}));
    EXPECT_TRUE(states->controller.empty());
}

TEST(ReadPresetFile, ReportsMissingFilesAndParseErrors) {
    testing::TempFolder temp;
    EXPECT_FALSE(read_preset_file(temp / "missing.velmopreset.json").ok());
    // Well-formed JSON that lacks required fields. The error has to mention the missing "name", so
    // that a user can tell what is wrong with the file.
    ASSERT_TRUE(write_file_atomically(temp / "bad.json", std::string_view("{\"version\": 1}")).ok());
    const auto bad = read_preset_file(temp / "bad.json");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("name"), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace velmora
