// Imported tracks get the General MIDI preset of their program on the
// instrument found for them: real preset files written under a temporary
// APPDATA for the test synth installed as the stock instruments, read back,
// and the tracks' parameters compared with them.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/model/track_labels.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "app/quillsynth/gm_presets.h"
#include "app/quillsynth/preset_load.h"
#include "support/midi_file_builder.h"
#include "support/stored_param_lists.h"
#include "support/test_synth_copies.h"
#include "app/project_commands/midi_import_commands.h"
#include "app/quillsynth/preset_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TrackBuilder;
using testing::ticks;
using testing::write_midi;

// Imports small MIDI files and compares the resulting tracks with the preset files found on disk
// afterwards. The fixture installs two synth copies and keeps their paths and a parameter list.
// Each import then takes two steps that must stay in order: prepare_midi_import fills the dialog
// state, which a test may edit, and apply_midi_import builds the tracks from it. The count here
// gives 0 for a missing folder as well as an empty one, so tests can use it after deleting a
// preset folder.
std::size_t files_in(const fs::path& folder) {
    if (!fs::is_directory(folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class MidiImportPresets : public testing::TestSynthCopies {
protected:
    // The copies must be installed before they are looked up. A failed lookup leaves an empty path
    // and a failed scan leaves params empty; the constructor cannot use ASSERT, so the first test
    // checks all three before relying on them.
    MidiImportPresets() {
        install_test_synth("RippleSynth");
        install_test_synth("AmberSynth");
        ripple = find_plugin_by_name(*app, "RippleSynth").value_or("");
        // The case differs from the installed name on purpose of the lookup: the first test
        // requires a path to come back all the same.
        amber = find_plugin_by_name(*app, "Ambersynth").value_or("");
        auto listed = scan_vst3_parameters(ripple);
        EXPECT_TRUE(listed.ok()) << listed.error();
        if (listed.ok()) params = *listed;
    }

    // Piano (program 0), a drum track with program 25 and a track without a
    // program, replacing the project's tracks.
    void import_three_tracks(const std::function<void(MidiImportDialogState&)>& choose = {}) {
        const fs::path file = temp_ / "song.mid";
        // The first argument is the channel, counted from zero, so 9 is the General MIDI drum
        // channel. That is what makes program 25 a drum kit here and not a guitar.
        write_midi(file, {TrackBuilder().program(0, 0).note(0, 60, 0, ticks(2)),
                          TrackBuilder().program(9, 25).note(9, 36, 0, ticks(1)),
                          TrackBuilder().note(1, 48, 0, ticks(1))});
        // A failed ASSERT leaves only this helper, not the calling test, so callers still have to
        // check the track count or use at().
        ASSERT_TRUE(prepare_midi_import(*app, file.string(), std::nullopt).ok());
        // The choices have to be made between the two steps: the dialog state does not exist
        // earlier, and the import has already used it later.
        if (choose) choose(*app->midi_files.midi_import);
        apply_midi_import(*app);
    }

    std::vector<float> values_of(std::size_t track) const {
        return testing::param_values(app->project.tracks.at(track).instrument_params);
    }

    std::string ripple;
    std::string amber;
    // Scanned from ripple but also used to build amber's expected preset, which works because both
    // are copies of the same test synth.
    std::vector<PluginParamInfo> params;
};

TEST_F(MidiImportPresets, TracksWithAProgramGetItsPresetFromTheWrittenFiles) {
    ASSERT_FALSE(ripple.empty());
    ASSERT_FALSE(amber.empty());
    ASSERT_FALSE(params.empty());
    import_three_tracks();
    ASSERT_EQ(app->project.tracks.size(), 3u);
    EXPECT_EQ(app->status_text, "MIDI imported");

    // The stock instruments' presets are on disk, as the import wrote them.
    const fs::path presets = global_presets_folder(*app);
    // One file for each General MIDI program, 0 to 127.
    EXPECT_EQ(files_in(presets / "RippleSynth"), 128u);
    EXPECT_EQ(files_in(presets / "AmberSynth"), 128u);
    const auto piano_file = read_preset_file(gm_preset_path(presets, ripple, 0));
    ASSERT_TRUE(piano_file.ok()) << piano_file.error();
    const auto kit_file = read_preset_file(gm_preset_path(presets, amber, 25));
    ASSERT_TRUE(kit_file.ok()) << kit_file.error();
    // Building the preset again from the parameter list checks the file's content independently;
    // the track comparisons below only show that track and file agree.
    EXPECT_EQ(*kit_file, build_gm_preset(amber, params, 25));

    const Track& piano = app->project.tracks[0];
    EXPECT_EQ(piano.name, "Acoustic Grand Piano");
    EXPECT_EQ(piano.instrument_path, ripple);
    EXPECT_EQ(testing::param_ids(piano.instrument_params), piano_file->param_ids);
    EXPECT_EQ(values_of(0), piano_file->param_values);

    const Track& kit = app->project.tracks[1];
    EXPECT_EQ(kit.name, "TR-808 Kit");
    EXPECT_EQ(kit.instrument_path, amber);
    EXPECT_EQ(kit.midi_program, 25);
    EXPECT_EQ(values_of(1), kit_file->param_values);

    // No program: no preset, the instrument's lane names as they were built.
    const Track& plain = app->project.tracks[2];
    // With no program to name it after, the track at index 2 is named by its position counted from
    // one.
    EXPECT_EQ(plain.name, "Track 3");
    EXPECT_EQ(plain.instrument_path, ripple);
    EXPECT_EQ(testing::param_names(plain.instrument_params), default_param_lane_names());
    // The lanes have names but no values, which is how these tests recognise a track that received
    // no preset.
    EXPECT_TRUE(values_of(2).empty());

    EXPECT_TRUE(app->dirty);
    EXPECT_TRUE(app->window.focus_requested);
    EXPECT_GE(app->window.repaint_countdown, 12);
}

TEST_F(MidiImportPresets, UntickedPatchGivesNoProgramAndNoPreset) {
    // Only the first track's patch is turned off. Its name still comes from the program in the
    // file, so naming does not depend on this choice.
    import_three_tracks([](MidiImportDialogState& dialog) { dialog.use_patch[0] = false; });
    const Track& piano = app->project.tracks.at(0);
    EXPECT_EQ(piano.name, "Acoustic Grand Piano");
    EXPECT_FALSE(piano.midi_program.has_value());
    EXPECT_TRUE(values_of(0).empty());
    // The drum track still gets its preset.
    EXPECT_FALSE(values_of(1).empty());
}

TEST_F(MidiImportPresets, AppendingLeavesTheSoundOfTracksAlreadyThere) {
    import_three_tracks();
    std::vector<StoredParam>& own = app->project.tracks[0].instrument_params;
    // A value set by hand on every parameter, so that a preset applied again to this track would
    // show as a difference.
    for (StoredParam& param : own) param.value = 0.125f;
    // A copy, because appending a track may move the vector's elements and leave the reference
    // above dangling. The check after the import therefore reads the track afresh.
    const std::vector<StoredParam> before = own;

    const fs::path file = temp_ / "more.mid";
    write_midi(file, {TrackBuilder().program(0, 40).note(0, 60, 0, ticks(1))});
    // A beat instead of nullopt makes this an append: the three tracks stay and the new one lands
    // at index 3.
    ASSERT_TRUE(prepare_midi_import(*app, file.string(), 8.0f).ok());
    apply_midi_import(*app);
    ASSERT_EQ(app->project.tracks.size(), 4u);
    EXPECT_EQ(app->status_text, "MIDI imported (appended)");
    EXPECT_EQ(app->project.tracks[0].instrument_params, before);
    const auto violin = read_preset_file(gm_preset_path(global_presets_folder(*app), ripple, 40));
    ASSERT_TRUE(violin.ok()) << violin.error();
    EXPECT_EQ(values_of(3), violin->param_values);
}

TEST_F(MidiImportPresets, StockPresetsAreWrittenOncePerRun) {
    import_three_tracks();
    ASSERT_TRUE(app->stock_gm_presets_generated);
    // The flag stays set while the files go, so the next import does not take this for a first run
    // and write both sets again.
    fs::remove_all(global_presets_folder(*app) / "AmberSynth");
    fs::remove_all(global_presets_folder(*app) / "RippleSynth");

    // Only the instrument a track needs is written again, on demand.
    const fs::path file = temp_ / "lead.mid";
    // Program 80 on a channel other than the drum channel needs only RippleSynth, so the other
    // folder must stay empty or absent.
    write_midi(file, {TrackBuilder().program(0, 80).note(0, 72, 0, ticks(1))});
    ASSERT_TRUE(prepare_midi_import(*app, file.string(), std::nullopt).ok());
    apply_midi_import(*app);
    EXPECT_EQ(files_in(global_presets_folder(*app) / "RippleSynth"), 128u);
    EXPECT_EQ(files_in(global_presets_folder(*app) / "AmberSynth"), 0u);
}

TEST_F(MidiImportPresets, AnImportThatBuildsNothingWritesNoPresets) {
    // Keeps one entry per track and sets each to false, so the import is applied with nothing
    // chosen.
    import_three_tracks([](MidiImportDialogState& dialog) { dialog.include.assign(dialog.tracks.size(), false); });
    EXPECT_EQ(app->status_text, "No MIDI tracks imported");
    // Both the flag and the folder are checked: an import without tracks must leave the stock
    // presets to a later import that needs them.
    EXPECT_FALSE(app->stock_gm_presets_generated);
    EXPECT_FALSE(fs::exists(global_presets_folder(*app)));
}

}  // namespace
}  // namespace velmora
