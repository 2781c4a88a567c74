// Writing project folders: the layout, the MIDI files, the media copy, and a
// project that loads back equal.

#include <gtest/gtest.h>

#include "app/model/track_labels.h"
#include "app/model/midi_file.h"
#include "support/project_fixture.h"
#include "support/effect_slots.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/project_commands/project_folder_save_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// Builds on the base fixture that supplies app and folder. build_song fills many kinds of project
// data at once, so that a field lost between saving and loading makes the compared states differ.
class ProjectSave : public testing::ProjectFixture {
protected:
    // A project with MIDI and audio clips, routes, automation, launch
    // settings and a sampler track.
    void build_song() {
        app->project.name = "Song";
        app->project.artist = "Artist";
        app->project.project_key = 9;
        app->project.project_key_minor = true;
        app->project.tempo_bpm = 97.0f;
        Track keys;
        keys.name = "Keys";
        keys.level = 0.8f;
        keys.instrument_path = install_plugin("Keys");
        keys.instrument_params = {{"Gain", 1, 0.5f}, {"Cutoff", 2, 0.25f}};
        keys.plugin_state_component = std::vector<std::uint8_t>{1, 2, 3};
        keys.effects = {testing::bypassed(testing::effect_slot(install_plugin("Verb"), {{"Mix", 7, 0.3f}}))};
        PianoRollNote note = new_piano_roll_note(0.5f, 0.125f, 64, 90);
        note.pan = 0.25f;
        note.cutoff = 0.75f;
        keys.clips = {midi_clip(1, 0, 4, {note, new_piano_roll_note(2, 1, 67, 100)})};
        keys.automation_lanes = {{"Cutoff", 2, AutomationTarget::instrument(), {{0, 0}, {4, 1}}},
                                 {"Verb: Mix", 7, AutomationTarget::effect(0), {{1, 0.5f}}}};
        keys.midi_cc_lanes = {{65, {{0, 1}}}};
        keys.midi_program = 4;
        Track vocals;
        vocals.name = "Vocals";
        vocals.level = 1.0f;
        vocals.instrument_params = params_named(default_cc_lane_names());
        Clip audio;
        audio.id = 2;
        audio.track = 1;
        audio.length_beats = 8;
        audio.audio_path = "audio/recording_1.wav";
        audio.audio_gain = 0.5f;
        audio.audio_key = 2;
        vocals.clips = {audio};
        Track drums;
        drums.name = "Drums";
        drums.level = 0.9f;
        drums.instrument_params = params_named(default_param_lane_names());
        drums.instrument_path = "native:quillsynth";
        drums.quillsynth = default_quillsynth_state();
        drums.quillsynth->samples = {{"/kits/kick.wav", "kick", 36, 1, 0, 0, 1, {9, 8, 7}}};
        drums.clips = {midi_clip(3, 4, 4, {new_piano_roll_note(4, 0.25f, 36, 127)})};
        // This order gives the indexes used by other records: audio.track = 1 means vocals, and
        // the route below leads from drums (2) to keys (0). Reordering the tracks needs both
        // changed.
        app->project.tracks = {keys, vocals, drums};
        NodeRouteLink duck;
        duck.from_track = 2;
        duck.to_track = 0;
        duck.kind = NodeRouteKind::AudioSidechain;
        duck.enabled = true;
        duck.sidechain_amount = 0.4f;
        app->project.node_routes = {duck};
        app->project.performance_clip_settings[1] = {PerformanceTriggerMode::Loop, true, false, std::nullopt};
        app->project.performance_launch_quantize_beats = 0.5f;
        MasterCompSettings master = default_master_comp_settings();
        master.enabled = true;
        master.threshold_db = -12.0f;
        app->engine->master_settings.set(master);
        sync_tracks_to_engine(*app);
    }
};

// Compares states in the form project_state_for_save gives, not the bare app->project, because
// that form can differ from memory: a sampler track, for one, gains an instrument path in it.
TEST_F(ProjectSave, ProjectLoadsBackEqual) {
    build_song();
    const ProjectState saved = project_state_for_save(*app);
    // Saving has to clear this flag. Unless it is set first, the check below would pass on an app
    // that was never dirty.
    mark_dirty(*app);
    ASSERT_TRUE(save_project_to_folder(*app, folder("Song").string()).ok());
    EXPECT_EQ(app->status_text, "Saved " + folder("Song").string());
    EXPECT_EQ(app->project_path, folder("Song").string());
    EXPECT_FALSE(app->dirty);
    for (const char* entry : {"project.json", "midi", "audio", "renders", "assets/samples"}) {
        EXPECT_TRUE(fs::exists(folder("Song") / entry)) << entry;
    }
    EXPECT_EQ(read_text(folder("Song/project.json")), json::to_json(saved));

    DawApp other;
    ASSERT_TRUE(load_project_folder(other, folder("Song").string()).ok()) << other.status_text;
    EXPECT_EQ(project_state_for_save(other), saved);
    EXPECT_EQ(other.status_text, "Loaded " + folder("Song").string());
}

// Clip 7 covers beats 8 to 12. A note is written at its start minus 8, with a negative result
// raised to 0 and the length kept: 7 gives -1, so 0, and 6 gives -2, so 0. Note 12 starts right on
// the end and is still written, at 4; 12.5 is past it and left out.
TEST_F(ProjectSave, WritesOneMidiFilePerClipRelativeToItsStart) {
    Track track;
    track.name = "Drums/Perc: A?";
    track.clips = {midi_clip(7, 8, 4,
                             {new_piano_roll_note(7, 1, 60, 100), new_piano_roll_note(12, 1, 61, 100),
                              new_piano_roll_note(12.5f, 1, 62, 100), new_piano_roll_note(6, 4, 63, 100)})};
    track.clips[0].name = "Fill 1";
    app->project.tracks = {track};
    ASSERT_TRUE(save_project_to_folder(*app, folder("s").string()).ok());
    // The name joins the track's number counted from 1, the track name, the clip name and the clip
    // id. The characters /, : and ? become underscores while spaces stay, so "Drums/Perc: A?"
    // turns into "Drums_Perc_ A_".
    const auto channels = import_midi_channels(folder("s/midi/01_Drums_Perc_ A__Fill 1_clip7.mid"));
    ASSERT_TRUE(channels.ok()) << channels.error();
    ASSERT_EQ(channels->size(), 1u);
    std::vector<std::pair<float, float>> notes;
    for (const auto& note : channels->front().notes) notes.emplace_back(note.start_beats, note.length_beats);
    // In the order the reader closes them: 7 (now 0..1), 6 (now 0..4), 12 (now 4..5).
    EXPECT_EQ(notes, (std::vector<std::pair<float, float>>{{0, 1}, {0, 4}, {4, 1}}));
}

// Track.midi_notes is the fallback for a track whose clips yielded no file. Clip 1 covers beats 0
// to 2 and its note starts at 5, so no clip file appears and the track's own note is written. The
// second track has no notes and must leave no file.
TEST_F(ProjectSave, TrackNotesFileWhenNoClipFileWasWritten) {
    Track track;
    track.name = "  ";
    track.clips = {midi_clip(1, 0, 2, {new_piano_roll_note(5, 1, 60, 100)})};  // its note lies outside it
    track.midi_notes = {new_piano_roll_note(5, 1, 60, 100)};
    Track empty;
    empty.name = "Empty";
    app->project.tracks = {track, empty};
    ASSERT_TRUE(save_project_to_folder(*app, folder("s").string()).ok());
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder("s/midi"))) files.push_back(entry.path().filename().string());
    // Comparing the whole list shows that nothing else was written. VelmoraProject stands in for
    // the blank track name.
    EXPECT_EQ(files, std::vector<std::string>{"01_VelmoraProject.mid"});
    const auto channels = import_midi_channels(folder("s/midi/01_VelmoraProject.mid"));
    ASSERT_TRUE(channels.ok());
    EXPECT_EQ(channels->front().notes[0].start_beats, 5.0f);  // project beats
}

// MIDI file names contain the track name, so after a rename the next save writes under a new name
// and has to delete the old file itself. It must still leave notes.txt alone.
TEST_F(ProjectSave, StaleMidiFilesOfEarlierSavesAreRemoved) {
    Track track;
    track.name = "Bass";
    track.clips = {midi_clip(3, 0, 4, {new_piano_roll_note(0, 1, 40, 100)})};
    app->project.tracks = {track};
    ASSERT_TRUE(save_project_to_folder(*app, folder("s").string()).ok());
    write_text(folder("s/midi/notes.txt"), "the user's own file");
    app->project.tracks[0].name = "Low Bass";
    ASSERT_TRUE(save_project_to_folder(*app, folder("s").string()).ok());
    EXPECT_FALSE(fs::exists(folder("s/midi/01_Bass_clip3.mid")));
    EXPECT_TRUE(fs::exists(folder("s/midi/01_Low Bass_clip3.mid")));
    EXPECT_TRUE(fs::exists(folder("s/midi/notes.txt")));

    // An emptied clip's old file would give it its notes back.
    app->project.tracks[0].clips[0].midi_notes.clear();
    ASSERT_TRUE(save_project_to_folder(*app, folder("s").string()).ok());
    EXPECT_FALSE(fs::exists(folder("s/midi/01_Low Bass_clip3.mid")));
    DawApp other;
    ASSERT_TRUE(load_project_folder(other, folder("s").string()).ok());
    EXPECT_EQ(other.project.tracks[0].clips[0].midi_notes, std::vector<PianoRollNote>{});
}

// The save has to encode its MIDI data before it replaces project.json or deletes a MIDI file.
// Otherwise a failure would leave a new project.json beside the old notes.
TEST_F(ProjectSave, NotesThatCannotBeEncodedFailTheSaveBeforeAnythingIsReplaced) {
    Track track;
    track.name = "Bass";
    track.clips = {midi_clip(3, 0, 4, {new_piano_roll_note(0, 1, 40, 100)})};
    app->project.tracks = {track};
    ASSERT_TRUE(save_project_to_folder(*app, folder("s").string()).ok());
    const std::string saved = read_text(folder("s/project.json"));

    // Ten million beats of silence between two notes is beyond a MIDI file's
    // largest delta time.
    app->project.tempo_bpm = 90.0f;
    // With a new name and tempo, a rewritten project.json would differ from the saved text. The
    // rename also makes 01_Bass_clip3.mid stale, so its survival shows that the clean-up did not
    // run either.
    app->project.tracks[0].name = "Renamed";
    // The clip is made longer than the gap so that the far note counts as inside it and reaches
    // the encoder. A MIDI delta time holds 28 bits, at most 268,435,455 ticks, which 27 ticks per
    // beat already exceed here.
    app->project.tracks[0].clips[0].length_beats = 2e7f;
    app->project.tracks[0].clips[0].midi_notes.push_back(new_piano_roll_note(1e7f, 1, 41, 100));
    const auto failed = save_project_to_folder(*app, folder("s").string());
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("largest delta time"), std::string::npos) << failed.error();
    EXPECT_EQ(read_text(folder("s/project.json")), saved);
    EXPECT_TRUE(fs::exists(folder("s/midi/01_Bass_clip3.mid")));
}

// Leftovers are cleared from the project folder itself and from midi. That includes take.wav's,
// though this save writes no take.wav, so the sweep does not go by the names being saved.
TEST_F(ProjectSave, UnfinishedFilesOfAKilledSaveAreRemoved) {
    write_text(folder("s/project.json.Killed00.tmp"), "{");
    write_text(folder("s/midi/01_Bass_clip3.mid.Killed01.tmp"), "MT");
    write_text(folder("s/take.wav.Killed02.tmp"), "RIFF");
    write_text(folder("s/audio/take.wav.Killed03.tmp"), "RIFF");  // media subfolders are not looked into
    ASSERT_TRUE(save_project_to_folder(*app, folder("s").string()).ok());
    EXPECT_FALSE(fs::exists(folder("s/project.json.Killed00.tmp")));
    EXPECT_FALSE(fs::exists(folder("s/midi/01_Bass_clip3.mid.Killed01.tmp")));
    EXPECT_FALSE(fs::exists(folder("s/take.wav.Killed02.tmp")));
    EXPECT_TRUE(fs::exists(folder("s/audio/take.wav.Killed03.tmp")));
}

// The blank name stays blank in the file, while the app gets one made from the folder, with the
// underscore turned into a space: My_Song becomes My Song.
TEST_F(ProjectSave, BlankNameIsWrittenBlankAndShownFromTheFolder) {
    app->project.name = "";
    ASSERT_TRUE(save_project_to_folder(*app, folder("My_Song").string()).ok());
    EXPECT_EQ(app->project.name, "My Song");
    EXPECT_NE(read_text(folder("My_Song/project.json")).find("\"name\": \"\""), std::string::npos);
}

TEST_F(ProjectSave, SaveAsCopiesMediaWithoutOverwriting) {
    build_song();
    ASSERT_TRUE(save_project_to_folder(*app, folder("First").string()).ok());
    // The files go in after the first save, because by then app->project_path is First, and the
    // second save takes its media from there.
    write_text(folder("First/audio/recording_1.wav"), "take");
    write_text(folder("First/audio/sub/old.wav"), "old");
    write_text(folder("First/samples/kick.wav"), "kick");
    write_text(folder("First/assets/samples/quillsynth/kit/snare.wav"), "snare");
    write_text(folder("Second/audio/sub/old.wav"), "kept");
    ASSERT_TRUE(save_project_to_folder(*app, folder("Second").string()).ok());
    EXPECT_EQ(read_text(folder("Second/audio/recording_1.wav")), "take");
    EXPECT_EQ(read_text(folder("Second/audio/sub/old.wav")), "kept");
    EXPECT_EQ(read_text(folder("Second/samples/kick.wav")), "kick");
    EXPECT_EQ(read_text(folder("Second/assets/samples/quillsynth/kit/snare.wav")), "snare");
    EXPECT_EQ(app->project_path, folder("Second").string());
    EXPECT_EQ(app->settings.recent_projects.front(), folder("Second").string());
}

TEST_F(ProjectSave, MediaThatFailsToCopyFailsTheSave) {
    ASSERT_TRUE(save_project_to_folder(*app, folder("First").string()).ok());
    write_text(folder("First/audio/take.wav"), "take");
    write_text(folder("Second/audio/take.wav/inside"), "a folder stands where the file would go");
    fs::remove_all(folder("Second/audio/take.wav"));
    write_text(folder("Second/audio"), "");  // `audio` is a file: nothing can be copied into it
    fs::remove(folder("Second/audio"));
    fs::create_directories(folder("Second"));
    write_text(folder("Second/audio"), "not a folder");
    mark_dirty(*app);
    const auto saved = save_project_to_folder(*app, folder("Second").string());
    ASSERT_FALSE(saved.ok());
    // The app still belongs to First and stays dirty, so nothing counts as saved. Second has no
    // project.json because media are copied before it is written; a folder with part of its media
    // must not look like a project.
    EXPECT_EQ(app->project_path, folder("First").string());
    EXPECT_TRUE(app->dirty);
    EXPECT_FALSE(fs::exists(folder("Second/project.json")));
}

// A successful save would fill the blank name from the folder. Finding it still blank, with the
// path, flag and status text untouched, shows that the app is updated after the folder work has
// succeeded.
TEST_F(ProjectSave, FolderThatCannotBeCreatedChangesNothing) {
    write_text(folder("file"), "a file, not a folder");
    app->project.name = "";
    mark_dirty(*app);
    const auto saved = save_project_to_folder(*app, (folder("file") / "Song").string());
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Not a directory");
    EXPECT_EQ(app->project_path, "");
    EXPECT_EQ(app->project.name, "");
    EXPECT_TRUE(app->dirty);
    EXPECT_EQ(app->status_text, "Ready");
}

TEST_F(ProjectSave, SamplerTracksAreWrittenWithTheSamplerPath) {
    Track sampler;
    sampler.name = "Kit";
    sampler.quillsynth = default_quillsynth_state();
    app->project.tracks = {sampler};
    // JSON has no way to write NaN, so the save puts 0 in its place.
    app->project.performance_launch_quantize_beats = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(save_project_to_folder(*app, folder("s").string()).ok());
    // Read with the plain JSON reader and not the project loader, so these are the values in the
    // file and not ones the loader filled in.
    const auto written = json::from_json<ProjectState>(read_text(folder("s/project.json")));
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->tracks[0].instrument_path, "native:quillsynth");
    EXPECT_EQ(written->performance_launch_quantize_beats, 0.0f);
    EXPECT_EQ(app->project.tracks[0].instrument_path, std::nullopt);  // memory is unchanged
}

}  // namespace
}  // namespace velmora
