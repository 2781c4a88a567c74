// Import MIDI: from a file on disk to the Import MIDI window's state, and from
// that state to project tracks; Export MIDI of the selected track; finding an
// instrument by name.

#include "app/project/midi_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/model/track_labels.h"
#include "app/project/project_repairs.h"
#include "app/shell/daw_app.h"
#include "app/core/file_io.h"
#include "app/model/smf.h"
#include "support/empty_project.h"
#include "support/midi_file_builder.h"
#include "support/temp_folder.h"
#include "support/effect_slots.h"
#include "support/fake_audio_devices.h"
#include "app/project_commands/midi_import_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempFolder;

using testing::TrackBuilder;
using testing::ticks;
using testing::write_midi;

// The path is derived from the name, so vst3("AmberSynth") yields "/plugins/AmberSynth.vst3"; the
// expectations further down spell out such paths, and changing the pattern here breaks them. The
// CLAP id stays empty for this format.
PluginEntry vst3(std::string name) {
    return PluginEntry{.path = "/plugins/" + name + ".vst3", .format = PluginFormat::Vst3, .clap_id = std::nullopt,
                       .name = name, .source = PluginSource::System, .instrument_only = true};
}

// The CLAP counterpart serves as a decoy: it may carry the same name as a wanted instrument, but a
// lookup for a VST3 has to pass over it.
PluginEntry clap(std::string name) {
    return PluginEntry{.path = "/plugins/" + name + ".clap", .format = PluginFormat::Clap, .clap_id = "com." + name,
                       .name = name, .source = PluginSource::System, .instrument_only = true};
}

// What an installation with the two default instruments offers; the names'
// letter case differs from the choosers' on purpose.
std::vector<PluginEntry> default_instruments() {
    // The sampler entry stands first, as it does in a scanned list. "AmberSynth" here against
    // "Ambersynth" in the drum chooser means that an import finds its drum instrument only if the
    // comparison ignores case.
    return {quillsynth_plugin_entry(), vst3("RippleSynth"), vst3("AmberSynth"), vst3("MossSynth")};
}

// The default single note (start 0, length 1 beat, pitch 60, velocity 100) matters because tracks
// without notes are skipped when project tracks are built. Pass an empty list to get such a
// skipped track.
ImportedMidiTrack imported(std::uint64_t index, std::optional<std::uint8_t> program, bool drum,
                           std::vector<PianoRollNote> notes = {new_piano_roll_note(0.0f, 1.0f, 60, 100)}) {
    ImportedMidiTrack track;
    track.track_index = index;
    track.program = program;
    track.is_drum = drum;
    track.notes = std::move(notes);
    return track;
}

// The track carries both an instrument and a program, so it would qualify for a preset if it were
// mistaken for a new track. `track_index` has to equal the position the caller gives the track in
// the project, because the clip stores it.
Track existing_track(std::string name, std::uint64_t clip_id, std::uint64_t track_index) {
    Track track;
    track.name = std::move(name);
    track.instrument_path = "/plugins/Keep.vst3";
    track.midi_program = 40;
    Clip clip;
    clip.id = clip_id;
    clip.track = track_index;
    clip.is_midi = true;
    clip.length_beats = 4.0f;
    clip.midi_notes = {new_piano_roll_note(0.0f, 1.0f, 48, 90)};
    // Tests compare whole tracks before and after an import. Without this copy the sync would fill
    // in the notes and an untouched track would look changed.
    track.midi_notes = clip.midi_notes;  // as the engine sync leaves it
    track.clips.push_back(clip);
    return track;
}

// ---------------------------------------------------------------------------
// Pure parts

TEST(ImportedTrackLabel, NamesTracksAfterTheirProgramOrFilePosition) {
    // `index` is the zero-based chunk position and labels count from one, so index 4 reads "Track
    // 5". A missing program decides first, even for drums; only then does the drum flag choose
    // between kit names and instrument names.
    struct Case {
        std::uint64_t index;
        std::optional<std::uint8_t> program;
        bool drum;
        const char* label;
    };
    const Case cases[] = {
        {0, 0, false, "Acoustic Grand Piano"},
        {0, 24, false, "Acoustic Guitar (nylon)"},
        {1, 0, true, "Standard Kit"},
        {1, 25, true, "TR-808 Kit"},
        {1, 1, true, "Drum Kit"},  // not a kit number
        {4, std::nullopt, true, "Track 5"},  // a drum track without program is not "Drum Kit"
        {2, std::nullopt, false, "Track 3"},
    };
    for (const Case& c : cases) {
        // The program is widened to int because a uint8_t would be streamed as a character; -1
        // stands for no program in the failure message.
        EXPECT_EQ(imported_track_label(imported(c.index, c.program, c.drum)), c.label)
            << "index " << c.index << " program " << (c.program ? int(*c.program) : -1) << " drum " << c.drum;
    }
}

// The two flag lists run parallel to the track list. Program 0 is a real program, so the third
// track's patch box is ticked; only an absent value leaves it unticked.
TEST(NewMidiImportState, IncludesEveryTrackAndTicksUsePatchOnlyWithAProgram) {
    const auto state = new_midi_import_state(
        "/music/song.mid", {imported(0, 5, false), imported(1, std::nullopt, false), imported(2, 0, true)}, 8.0f);
    EXPECT_EQ(state.path, "/music/song.mid");
    EXPECT_EQ(state.tracks.size(), 3u);
    EXPECT_EQ(state.include, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(state.use_patch, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(state.instrument, "RippleSynth");
    // The lower-case "s" is deliberate in the comparison: this exact text is what the status line
    // later reports when the instrument is missing.
    EXPECT_EQ(state.drum_instrument, "Ambersynth");
    EXPECT_EQ(state.append_at_beat, 8.0f);
    EXPECT_TRUE(state.import_portamento);
}

TEST(MidiImportOffset, NeverStartsBeforeBeatZero) {
    // NaN compares false with every number, so a check such as "beat < 0" alone would let it
    // through and every shifted position would become NaN. The expected offset for it is 0, as for
    // a negative beat.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<std::optional<float>, float> cases[] = {
        {std::nullopt, 0.0f}, {16.0f, 16.0f}, {0.0f, 0.0f}, {-4.0f, 0.0f}, {nan, 0.0f}, {2.5f, 2.5f},
    };
    for (const auto& [beat, expected] : cases) {
        EXPECT_EQ(midi_import_offset(beat), expected) << (beat ? *beat : -1.0f);
    }
}

// The match is on part of the name, not the whole: "ripplesynth" is contained in "OldRippleSynth",
// which stands before the exact name and therefore wins. The CLAP entry comes even earlier in the
// list but is passed over because of its format.
TEST(FindVst3ByName, MatchesTheFirstVst3WhoseNameContainsTheNameInAnyCase) {
    const std::vector<PluginEntry> plugins = {quillsynth_plugin_entry(), clap("RippleSynth"), vst3("OldRippleSynth"),
                                              vst3("RippleSynth"), vst3("AmberSynth")};
    EXPECT_EQ(find_vst3_by_name(plugins, "ripplesynth"), "/plugins/OldRippleSynth.vst3");  // list order wins
    EXPECT_EQ(find_vst3_by_name(plugins, "Ambersynth"), "/plugins/AmberSynth.vst3");
    EXPECT_EQ(find_vst3_by_name(plugins, "AMBER"), "/plugins/AmberSynth.vst3");
    EXPECT_EQ(find_vst3_by_name(plugins, "QuillSynth"), std::nullopt);  // the built-in sampler is no VST3
    // A CLAP plug-in with exactly the wanted name is still no result when it is the only entry;
    // there is no fallback to another format.
    EXPECT_EQ(find_vst3_by_name({clap("GlassSynth")}, "GlassSynth"), std::nullopt);
    EXPECT_EQ(find_vst3_by_name(plugins, "MossSynth"), std::nullopt);
    EXPECT_EQ(find_vst3_by_name({}, "RippleSynth"), std::nullopt);
}

// The appended mark and the missing list are independent parts, in that order. The names are given
// as RippleSynth, Ambersynth and come out sorted, so the text does not depend on which track was
// looked up first.
TEST(MidiImportStatus, ListsMissingNamesOnceInByteOrder) {
    EXPECT_EQ(midi_import_status(false, {}), "MIDI imported");
    EXPECT_EQ(midi_import_status(true, {}), "MIDI imported (appended)");
    EXPECT_EQ(midi_import_status(false, {"RippleSynth"}), "MIDI imported (missing: RippleSynth)");
    EXPECT_EQ(midi_import_status(true, {"RippleSynth", "Ambersynth"}),
              "MIDI imported (appended) (missing: Ambersynth, RippleSynth)");
    // Byte order: upper-case letters sort before lower-case ones.
    EXPECT_EQ(midi_import_status(false, {"moss", "Zeta"}), "MIDI imported (missing: Zeta, moss)");
}

// The second argument is the index of the first new track. With 2, tracks 0 and 1 are old and left
// alone whatever they hold; of tracks 2 to 5 only 2 and 5 have both parts. Track 2 also shows that
// program 0 counts as a program.
TEST(TracksForGmPresets, TakesOnlyNewTracksWithBothInstrumentAndProgram) {
    std::vector<Track> tracks(6);
    tracks[0].instrument_path = "/old.vst3";  // an old track with a program keeps its sound
    tracks[0].midi_program = 3;
    tracks[1].instrument_path = "/old.vst3";
    tracks[2].instrument_path = "/new.vst3";  // new: instrument and program
    tracks[2].midi_program = 0;
    tracks[3].midi_program = 24;  // new: program but no instrument
    tracks[4].instrument_path = "/new.vst3";  // new: instrument but no program
    tracks[5].instrument_path = "/new.vst3";
    tracks[5].midi_program = 127;

    EXPECT_EQ(tracks_for_gm_presets(tracks, 2), (std::vector<std::size_t>{2, 5}));
    // A replacing import: every track is new.
    EXPECT_EQ(tracks_for_gm_presets(tracks, 0), (std::vector<std::size_t>{0, 2, 5}));
    EXPECT_TRUE(tracks_for_gm_presets(tracks, 6).empty());
    // A first index beyond the six tracks has to give an empty result instead of reading past the
    // end.
    EXPECT_TRUE(tracks_for_gm_presets(tracks, 99).empty());
}

// The flag lists can be shorter than the track list, so a reader of them has to check the length
// before indexing. An absent entry means ticked, which here keeps the second track and both
// programs.
TEST(BuildImportedTracks, TreatsMissingFlagEntriesAsTicked) {
    MidiImportDialogState state;
    state.tracks = {imported(0, 7, false), imported(1, 9, false)};
    state.include = {true};  // shorter than the track list
    state.use_patch = {};
    // The arguments after the state are the project index of the first new track, the first clip
    // id to hand out and the instrument lookup. This lookup finds nothing, yet the tracks are
    // still built and keep their programs.
    const auto built = build_imported_tracks(state, 0, 1, [](std::string_view) { return std::nullopt; });
    ASSERT_EQ(built.tracks.size(), 2u);
    EXPECT_EQ(built.tracks[0].midi_program, 7);
    EXPECT_EQ(built.tracks[1].midi_program, 9);
}

// Numbers go to built tracks, not to file tracks: the first file track has no notes and is
// dropped, so the second one takes track index 3 and clip id 10 and leaves no gap.
TEST(BuildImportedTracks, SkipsTracksWithoutNotes) {
    MidiImportDialogState state;
    state.tracks = {imported(0, 7, false, {}), imported(1, 9, false)};
    state.include = {true, true};
    const auto built = build_imported_tracks(state, 3, 10, [](std::string_view) { return "/x.vst3"; });
    ASSERT_EQ(built.tracks.size(), 1u);
    EXPECT_EQ(built.tracks[0].clips.front().track, 3u);
    EXPECT_EQ(built.tracks[0].clips.front().id, 10u);
}

// ---------------------------------------------------------------------------
// The application: a fresh settings folder, home and working directory, so
// neither the user's settings nor installed plug-ins leak into a test.

class MidiImportApp : public ::testing::Test {
protected:
    // It returns the path it has just created, so a member initializer below can make a folder and
    // point a variable at it in one expression.
    static std::string make_folder(const std::filesystem::path& path) {
        std::filesystem::create_directories(path);
        return path.string();
    }

    // Declaration order matters. Members are constructed from top to bottom, so the environment
    // and the working directory are in place before the application is constructed. They are
    // destroyed in reverse: the application goes first and the temporary folder last.
    TempFolder temp;
    ScopedEnv appdata{"APPDATA", make_folder(temp / "appdata")};
    ScopedEnv home{"HOME", make_folder(temp / "home")};
    ScopedEnv clap_path{"CLAP_PATH", std::nullopt};
    // The scan for plug-ins also reaches folders below the working directory, which is how the
    // last tests install bundles under work/synths. Starting in an empty folder keeps the other
    // tests' scans free of them.
    ScopedCwd cwd{make_folder(temp / "work")};
    DawApp app;

    // Several tests count on no tracks at the start, and on clip ids that begin at 1 because no
    // earlier clip has used one.
    MidiImportApp() { testing::make_project_empty(app); }

    // It only builds a path; nothing is created, so a test can also use it to name a file that
    // does not exist.
    std::filesystem::path file(const std::string& name) const { return temp / name; }

    // Prepares and applies an import of `path` with the choices `adjust` makes.
    template <class Adjust>
    void import_file(const std::filesystem::path& path, std::optional<float> beat, Adjust adjust) {
        // The three steps have to run in this order: preparing fills the window state, `adjust`
        // edits it in place, and applying consumes it. A failing ASSERT leaves only this helper,
        // so the calling test runs on with the project not imported. A file without notes sets no
        // state and would stop at the second ASSERT.
        auto prepared = prepare_midi_import(app, path.string(), beat);
        ASSERT_TRUE(prepared.ok()) << prepared.error();
        ASSERT_TRUE(app.midi_files.midi_import.has_value());
        adjust(*app.midi_files.midi_import);
        apply_midi_import(app);
    }
    // Without a beat the import replaces the project's tracks; with one, even 0, it appends. The
    // empty adjuster leaves the window's default choices as they are.
    void import_file(const std::filesystem::path& path, std::optional<float> beat = std::nullopt) {
        import_file(path, beat, [](MidiImportDialogState&) {});
    }

    // A piano (program 0), a drum track on channel 10 with program 0 and a
    // track without a program change, in chunks 1 to 3.
    std::filesystem::path three_track_file() {
        // The builder counts channels from 0, so 9 is MIDI channel 10, the drum channel. Notes
        // take channel, pitch, start and end tick. The last notes end at beats 4, 1.5 and 3, which
        // become the clip lengths.
        const auto path = file("band.mid");
        write_midi(path, {TrackBuilder().program(0, 0).note(0, 60, 0, ticks(2.0)).note(0, 64, ticks(2.0), ticks(4.0)),
                          TrackBuilder().program(9, 0).note(9, 36, 0, ticks(0.5)).note(9, 38, ticks(1.0), ticks(1.5)),
                          TrackBuilder().note(1, 48, ticks(1.0), ticks(3.0))});
        return path;
    }
};

TEST_F(MidiImportApp, PrepareOpensTheWindowWithTheFileTracks) {
    const auto path = three_track_file();
    // This entry point takes no beat, so the state is left without an append position and applying
    // it would replace the tracks.
    ASSERT_TRUE(import_midi_file(app, path.string()).ok());
    ASSERT_TRUE(app.midi_files.midi_import.has_value());
    EXPECT_TRUE(app.midi_files.show_import_midi);
    EXPECT_EQ(app.midi_files.midi_import->path, path.string());
    EXPECT_EQ(app.midi_files.midi_import->tracks.size(), 3u);
    // The third box is unticked because that chunk has no program change.
    EXPECT_EQ(app.midi_files.midi_import->use_patch, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(app.midi_files.midi_import->append_at_beat.has_value());
    EXPECT_TRUE(app.project.tracks.empty());  // nothing is built before "Import"

    // A second preparation replaces the first state.
    ASSERT_TRUE(prepare_midi_import(app, path.string(), 4.0f).ok());
    EXPECT_EQ(app.midi_files.midi_import->append_at_beat, 4.0f);
    EXPECT_EQ(app.midi_files.midi_import->include, (std::vector<bool>{true, true, true}));
}

TEST_F(MidiImportApp, UnreadableOrMalformedFilesFailAndChangeNothing) {
    // The first failure comes from opening the file and carries the system's own message; the
    // second comes from parsing and is marked by a prefix. Only that prefix is compared, since the
    // rest is the parser's wording.
    auto missing = import_midi_file(app, file("absent.mid").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), std::system_category().message(ENOENT));

    const auto junk = file("junk.mid");
    ASSERT_TRUE(write_file_atomically(junk, std::string_view("not a midi file")).ok());
    auto malformed = prepare_midi_import(app, junk.string(), 2.0f);
    ASSERT_FALSE(malformed.ok());
    EXPECT_TRUE(malformed.error().starts_with("midi parse error: ")) << malformed.error();

    EXPECT_FALSE(app.midi_files.midi_import.has_value());
    EXPECT_FALSE(app.midi_files.show_import_midi);
    // Both errors go back to the caller and not into the status line, which still shows its start
    // text.
    EXPECT_EQ(app.status_text, "Ready");
    EXPECT_FALSE(app.dirty);
}

TEST_F(MidiImportApp, FileWithoutNotesOpensNoWindow) {
    const auto path = file("empty.mid");
    // Neither chunk has a note: one holds a tempo, the other a controller and a program change.
    // That counts as success with nothing to import, so the call returns ok and only the status
    // line tells the user.
    write_midi(path, {TrackBuilder().tempo_bpm(100), TrackBuilder().controller(0, 65, 127, 0).program(0, 3)});
    ASSERT_TRUE(import_midi_file(app, path.string()).ok());
    EXPECT_EQ(app.status_text, "No MIDI tracks found");
    EXPECT_FALSE(app.midi_files.midi_import.has_value());
    EXPECT_FALSE(app.midi_files.show_import_midi);
    EXPECT_FALSE(app.dirty);
}

TEST_F(MidiImportApp, DefaultImportBuildsOneTrackPerFileTrack) {
    // A filled list is used without a scan, so the result depends on these four entries alone and
    // not on the disk.
    app.plugin_picker.plugin_list = default_instruments();
    import_file(three_track_file());

    ASSERT_EQ(app.project.tracks.size(), 3u);
    const char* names[] = {"Acoustic Grand Piano", "Standard Kit", "Track 3"};
    const char* instruments[] = {"/plugins/RippleSynth.vst3", "/plugins/AmberSynth.vst3", "/plugins/RippleSynth.vst3"};
    const std::optional<std::uint8_t> programs[] = {0, 0, std::nullopt};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Track& track = app.project.tracks[i];
        EXPECT_EQ(track.name, names[i]);
        EXPECT_EQ(track.instrument_path, instruments[i]);
        EXPECT_EQ(track.midi_program, programs[i]);
        EXPECT_EQ(track.level, 0.8f);
        EXPECT_FALSE(track.muted);
        EXPECT_FALSE(track.solo);
        // A track with an instrument gets the default parameter lanes; one without gets the
        // controller lanes instead, as the tests on missing instruments check.
        EXPECT_EQ(track.instrument_params, params_named(default_param_lane_names()));
        EXPECT_FALSE(track.instrument_clap_id.has_value());
        EXPECT_TRUE(track.effects.empty());
        EXPECT_TRUE(track.midi_cc_lanes.empty());  // no controller 65 in the file
        EXPECT_FALSE(track.quillsynth.has_value());

        ASSERT_EQ(track.clips.size(), 1u);
        const Clip& clip = track.clips[0];
        EXPECT_EQ(clip.id, i + 1);  // an empty project's ids start at 1
        EXPECT_EQ(clip.track, i);
        EXPECT_EQ(clip.start_beats, 0.0f);
        EXPECT_TRUE(clip.is_midi);
        // The clip is named after the position in the file even where the track is named after its
        // program, so the two names differ for the first two tracks.
        EXPECT_EQ(clip.name, "Track " + std::to_string(i + 1));
        EXPECT_EQ(clip.midi_source_beats, clip.length_beats);
        EXPECT_FALSE(clip.link_id.has_value());
        EXPECT_FALSE(clip.audio_path.has_value());
        // The engine sync rebuilt the track's own notes from the clip.
        EXPECT_EQ(track.midi_notes, clip.midi_notes);
    }
    // A length is the end of the latest note measured from beat 0, so leading silence counts: the
    // third track's only note runs from beat 1 to 3 and gives 3, not 2.
    EXPECT_EQ(app.project.tracks[0].clips[0].length_beats, 4.0f);
    EXPECT_EQ(app.project.tracks[1].clips[0].length_beats, 1.5f);
    EXPECT_EQ(app.project.tracks[2].clips[0].length_beats, 3.0f);
    // The note from beat 2 to beat 4 is stored as start and length, so both numbers are 2. The
    // velocity of 100 is the builder's default.
    EXPECT_EQ(app.project.tracks[0].clips[0].midi_notes[1], new_piano_roll_note(2.0f, 2.0f, 64, 100));

    EXPECT_EQ(app.status_text, "MIDI imported");
    // The selection moves to the first new track and its clip; track indices count from 0 and clip
    // ids from 1.
    EXPECT_EQ(app.selected_track, 0u);
    EXPECT_EQ(app.selected_clip, 1u);
    EXPECT_FALSE(app.midi_files.show_import_midi);
    EXPECT_FALSE(app.midi_files.midi_import.has_value());
    EXPECT_TRUE(app.dirty);
}

TEST_F(MidiImportApp, DrumLabelsFollowTheFilePositionAndTheProgram) {
    app.plugin_picker.plugin_list = default_instruments();
    const auto path = file("drums.mid");
    // Chunk 0 holds only the tempo and is dropped; it still counts for "Track n".
    write_midi(path, {TrackBuilder().tempo_bpm(120), TrackBuilder().note(9, 36, 0, ticks(1)),
                      TrackBuilder().program(9, 1).note(9, 38, 0, ticks(1))});
    import_file(path);
    ASSERT_EQ(app.project.tracks.size(), 2u);
    // The track has no program, so even on the drum channel it is named by position: chunk index 1
    // gives "Track 2". The next one has program 1, which is no kit number, and falls back to "Drum
    // Kit".
    EXPECT_EQ(app.project.tracks[0].name, "Track 2");
    EXPECT_EQ(app.project.tracks[0].clips[0].name, "Track 2");
    EXPECT_EQ(app.project.tracks[1].name, "Drum Kit");
    EXPECT_EQ(app.project.tracks[1].clips[0].name, "Track 3");
    // The drum chooser follows the channel and not the program, so the track without a program
    // gets the drum instrument as well.
    for (const Track& track : app.project.tracks) EXPECT_EQ(track.instrument_path, "/plugins/AmberSynth.vst3");
}

TEST_F(MidiImportApp, ClipIsAtLeastOneBeatAndEndsWithTheLastNote) {
    app.plugin_picker.plugin_list = default_instruments();
    const auto path = file("lengths.mid");
    // A quarter-beat note would give a clip of 0.25 beats, which is raised to 1. In the second
    // chunk the note that ends last is added first, so the length has to come from the largest end
    // (37.5) and not from the last note in the list.
    write_midi(path, {TrackBuilder().note(0, 60, 0, ticks(0.25)),
                      TrackBuilder().note(0, 60, ticks(30), ticks(37.5)).note(0, 62, 0, ticks(2))});
    import_file(path);
    ASSERT_EQ(app.project.tracks.size(), 2u);
    EXPECT_EQ(app.project.tracks[0].clips[0].length_beats, 1.0f);
    EXPECT_EQ(app.project.tracks[0].clips[0].midi_source_beats, 1.0f);
    EXPECT_EQ(app.project.tracks[1].clips[0].length_beats, 37.5f);
    EXPECT_EQ(app.project.tracks[1].clips[0].midi_source_beats, 37.5f);
}

TEST_F(MidiImportApp, DropAtABeatAppendsShiftedTracks) {
    app.plugin_picker.plugin_list = default_instruments();
    // Clip id 7 is the largest in the project, so the two new clips have to get 8 and 9. A reused
    // id would make two clips answer to the same selection and settings.
    app.project.tracks = {existing_track("Bass", 7, 0)};
    app.project.node_routes = default_node_routes(app.project.tracks);
    const std::vector<Track> before = app.project.tracks;
    const auto path = file("drop.mid");
    write_midi(path, {TrackBuilder()
                          .program(0, 24)
                          .controller(0, 65, 127, ticks(0.5))
                          .controller(0, 1, 64, ticks(0.75))  // not portamento
                          .controller(0, 65, 0, ticks(2))
                          .note(0, 60, ticks(1), ticks(3)),
                      TrackBuilder().note(1, 50, 0, ticks(1))});

    import_file(path, 16.0f);

    ASSERT_EQ(app.project.tracks.size(), 3u);
    EXPECT_EQ(app.project.tracks[0], before[0]);  // the old track is kept as it was (its notes rebuilt from its clip)
    const Clip& clip = app.project.tracks[1].clips[0];
    EXPECT_EQ(clip.id, 8u);  // after the existing clip's id
    EXPECT_EQ(clip.track, 1u);
    EXPECT_EQ(clip.start_beats, 16.0f);
    EXPECT_EQ(clip.length_beats, 3.0f);  // from the file positions, not the shifted ones
    // Notes hold project positions, not positions within the clip: beat 1 in the file plus the
    // drop at 16 gives 17, while the clip itself starts at 16. The length of 2 is not shifted.
    EXPECT_EQ(clip.midi_notes, (std::vector<PianoRollNote>{new_piano_roll_note(17.0f, 2.0f, 60, 100)}));
    ASSERT_EQ(app.project.tracks[1].midi_cc_lanes.size(), 1u);
    // Controller points move with the notes, so 0.5 becomes 16.5 and 2 becomes 18. Values are
    // scaled by 127, which turns 127 into 1.0 and 0 into 0.0.
    EXPECT_EQ(app.project.tracks[1].midi_cc_lanes[0],
              (MidiCcLane{65, {AutomationPoint{16.5f, 1.0f}, AutomationPoint{18.0f, 0.0f}}}));
    EXPECT_EQ(app.project.tracks[2].clips[0].id, 9u);
    EXPECT_EQ(app.project.tracks[2].clips[0].track, 2u);
    EXPECT_EQ(app.project.tracks[2].clips[0].start_beats, 16.0f);

    EXPECT_EQ(app.status_text, "MIDI imported (appended)");
    EXPECT_EQ(app.selected_track, 1u);
    EXPECT_EQ(app.selected_clip, 8u);
    // Appending keeps the routes of the tracks that stay.
    EXPECT_EQ(app.project.node_routes, default_node_routes(before));
}

// New tracks join the engine only at a start: an import while playing stops
// and plays again from the top with them; a restart that fails says why.
TEST_F(MidiImportApp, ImportWhilePlayingPlaysAgainFromTheTopWithTheNewTracks) {
    // The test keeps its own pointer to the fake so that it can count opened streams and later
    // take the device away while the application is using it.
    auto devices = std::make_shared<testing::FakeAudioDevices>();
    devices->devices = {testing::fake_device("Card", DeviceSampleFormat::Float32)};
    app.live.audio_devices = devices;
    for (const bool append : {true, false}) {
        SCOPED_TRACE(append ? "append" : "replace");
        ASSERT_TRUE(start_playback(app, false).ok());
        // The list of streams keeps growing over the loop, so the check compares with the count
        // just before the import: exactly one more means one restart.
        const std::size_t opened = devices->streams.size();
        // The playhead is moved away from 0 first; otherwise the check that playback begins again
        // at the top would pass without any reset.
        app.engine->playhead_samples = 48000;

        import_file(three_track_file(), append ? std::optional(4.0f) : std::nullopt);

        EXPECT_TRUE(app.live.playing);
        EXPECT_EQ(devices->streams.size(), opened + 1);
        EXPECT_TRUE(app.engine->restart_flag.load());
        EXPECT_EQ(app.engine->playhead_samples.load(), 0u);
        EXPECT_EQ(app.track_runtimes.size(), app.project.tracks.size());
        stop_playback(app);
    }

    ASSERT_TRUE(start_playback(app, false).ok());
    // Playback is already running when the device disappears, so only the restart inside the
    // import can fail. Its message then replaces the usual import status.
    devices->devices.clear();
    import_file(three_track_file(), 4.0f);
    EXPECT_FALSE(app.live.playing);
    EXPECT_EQ(app.status_text, "Audio restart failed: No output device");
}

TEST_F(MidiImportApp, DropBeforeBeatZeroStartsAtZero) {
    app.plugin_picker.plugin_list = default_instruments();
    const auto path = file("early.mid");
    write_midi(path, {TrackBuilder().controller(0, 65, 127, ticks(1)).note(0, 60, ticks(1), ticks(2))});
    for (const float beat : {-8.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(beat);
        // Each turn begins with one track again, because the previous import was appended to the
        // list.
        app.project.tracks = {existing_track("Keep", 1, 0)};
        import_file(path, beat);
        ASSERT_EQ(app.project.tracks.size(), 2u);  // still appended
        const Track& track = app.project.tracks[1];
        EXPECT_EQ(track.clips[0].start_beats, 0.0f);
        EXPECT_EQ(track.clips[0].midi_notes[0].start_beats, 1.0f);
        ASSERT_EQ(track.midi_cc_lanes.size(), 1u);
        EXPECT_EQ(track.midi_cc_lanes[0].points[0].beat, 1.0f);
        // A beat moved up to 0 is still a given beat, so the import appends; only a missing beat
        // replaces.
        EXPECT_EQ(app.status_text, "MIDI imported (appended)");
    }
}

TEST_F(MidiImportApp, FileTempoIsNotUsed) {
    app.plugin_picker.plugin_list = default_instruments();
    const auto path = file("slow.mid");
    // Ticks are fractions of a beat and need no tempo to be converted, so the note stays at beat 4
    // at 90 BPM as well as at the project's 120.
    write_midi(path, {TrackBuilder().tempo_bpm(90).note(0, 60, ticks(4), ticks(5))});
    import_file(path);
    EXPECT_EQ(app.project.tempo_bpm, 120.0f);
    ASSERT_EQ(app.project.tracks.size(), 1u);
    EXPECT_EQ(app.project.tracks[0].clips[0].midi_notes[0].start_beats, 4.0f);
}

TEST_F(MidiImportApp, UntickedUsePatchKeepsTheNameButNotTheProgram) {
    app.plugin_picker.plugin_list = default_instruments();
    const auto path = file("guitar.mid");
    write_midi(path, {TrackBuilder().program(0, 24).note(0, 60, 0, ticks(1)),
                      TrackBuilder().program(1, 24).note(1, 62, 0, ticks(1))});
    // Only the first of two tracks with the same program is unticked, so the second shows what the
    // flag changes: the label is the same, but the first keeps no program and drops out of the
    // preset list.
    import_file(path, std::nullopt, [](MidiImportDialogState& state) { state.use_patch[0] = false; });
    ASSERT_EQ(app.project.tracks.size(), 2u);
    EXPECT_EQ(app.project.tracks[0].name, "Acoustic Guitar (nylon)");
    EXPECT_FALSE(app.project.tracks[0].midi_program.has_value());
    EXPECT_EQ(app.project.tracks[1].midi_program, 24);
    EXPECT_EQ(tracks_for_gm_presets(app.project.tracks, 0), (std::vector<std::size_t>{1}));
}

TEST_F(MidiImportApp, MissingInstrumentsAreListedSortedAndLeaveTracksWithoutInstrument) {
    struct Case {
        std::vector<PluginEntry> plugins;
        const char* status;
        std::vector<std::size_t> preset_tracks;
    };
    // In the first case the name RippleSynth exists only as a CLAP plug-in, so it counts as
    // missing, and the drum track alone has both an instrument and a program: preset list {1}. In
    // the second case neither is found. Two tracks ask for RippleSynth, yet it is listed once.
    const Case cases[] = {
        {{quillsynth_plugin_entry(), vst3("AmberSynth"), clap("RippleSynth")}, "MIDI imported (missing: RippleSynth)",
         {1}},
        {{quillsynth_plugin_entry(), vst3("GlassSynth")}, "MIDI imported (missing: Ambersynth, RippleSynth)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        app.plugin_picker.plugin_list = c.plugins;
        import_file(three_track_file());
        EXPECT_EQ(app.status_text, c.status);
        ASSERT_EQ(app.project.tracks.size(), 3u);
        // Indices 0 and 2 are the melodic tracks, which lack an instrument in both cases; the drum
        // track between them has one in the first case and is left out here.
        for (const std::size_t i : {0, 2}) {
            EXPECT_FALSE(app.project.tracks[i].instrument_path.has_value());
            EXPECT_EQ(app.project.tracks[i].instrument_params, params_named(default_cc_lane_names()));
        }
        // A program without an instrument gets no preset.
        EXPECT_EQ(app.project.tracks[0].midi_program, 0);
        EXPECT_EQ(tracks_for_gm_presets(app.project.tracks, 0), c.preset_tracks);
    }
}

TEST_F(MidiImportApp, NoneChoosersImportWithoutInstrumentsAndMissNothing) {
    app.plugin_picker.plugin_list = {quillsynth_plugin_entry()};  // nothing would be found
    import_file(three_track_file(), std::nullopt, [](MidiImportDialogState& state) {
        // "None" means that no lookup is made. With the default choosers the same plug-in list
        // would report both names as missing.
        state.instrument = "None";
        state.drum_instrument = "None";
    });
    EXPECT_EQ(app.status_text, "MIDI imported");
    ASSERT_EQ(app.project.tracks.size(), 3u);
    for (const Track& track : app.project.tracks) {
        EXPECT_FALSE(track.instrument_path.has_value());
        EXPECT_EQ(track.instrument_params, params_named(default_cc_lane_names()));
    }
}

TEST_F(MidiImportApp, PortamentoLanesFollowTheOption) {
    app.plugin_picker.plugin_list = default_instruments();
    const auto path = file("porta.mid");
    // Two controller 65 values show that the level is kept and not reduced to on and off: 64
    // becomes 64/127, about 0.504. The second chunk sends controller 64, which must not produce a
    // lane.
    write_midi(path, {TrackBuilder().controller(0, 65, 127, 0).controller(0, 65, 64, ticks(1)).note(0, 60, 0, ticks(2)),
                      TrackBuilder().controller(0, 64, 127, 0).note(0, 62, 0, ticks(2))});

    import_file(path);
    ASSERT_EQ(app.project.tracks.size(), 2u);
    ASSERT_EQ(app.project.tracks[0].midi_cc_lanes.size(), 1u);
    EXPECT_EQ(app.project.tracks[0].midi_cc_lanes[0],
              (MidiCcLane{65, {AutomationPoint{0.0f, 1.0f}, AutomationPoint{1.0f, 64.0f / 127.0f}}}));
    EXPECT_TRUE(app.project.tracks[1].midi_cc_lanes.empty());  // only controller 65 makes a lane

    // This second import replaces the first, so the track count stays at 2 and the lanes seen
    // above cannot be left over.
    import_file(path, std::nullopt, [](MidiImportDialogState& state) { state.import_portamento = false; });
    ASSERT_EQ(app.project.tracks.size(), 2u);
    EXPECT_TRUE(app.project.tracks[0].midi_cc_lanes.empty());
    EXPECT_TRUE(app.project.tracks[1].midi_cc_lanes.empty());
}

TEST_F(MidiImportApp, ReplacingGivesNewIdsDefaultRoutesAndNoOldLaunchSettings) {
    app.plugin_picker.plugin_list = default_instruments();
    // The largest id, 41, belongs to the middle track and the last track has 12, so the next id of
    // 42 can come only from a maximum over all clips, not from the last one.
    app.project.tracks = {existing_track("A", 40, 0), existing_track("B", 41, 1), existing_track("C", 12, 2)};
    app.project.tracks[2].effects = {testing::effect_slot("/plugins/Echo.vst3")};
    // The route runs between tracks 2 and 1, and both indices are still valid after three new
    // tracks arrive. Checking indices alone would keep it, so the routes have to be rebuilt as a
    // whole.
    NodeRouteLink sidechain;
    sidechain.from_track = 2;
    sidechain.to_track = 1;
    sidechain.kind = NodeRouteKind::AudioSidechain;
    sidechain.enabled = true;
    app.project.node_routes = {sidechain};
    // 42 belonged to a clip deleted earlier; the first new clip takes that id.
    app.project.performance_clip_settings[41].loop_enabled = true;
    // If this entry survived the replacement, the new clip 42 would start with auto-follow
    // switched on by settings that were made for another clip.
    app.project.performance_clip_settings[42].auto_follow = true;
    app.performance_view.performance_focus_clip = 41;
    app.selected_clips = {40, 41};

    import_file(three_track_file());

    ASSERT_EQ(app.project.tracks.size(), 3u);
    EXPECT_EQ(app.project.tracks[0].name, "Acoustic Grand Piano");
    EXPECT_EQ(app.project.tracks[0].clips[0].id, 42u);  // after the largest id of the replaced tracks
    EXPECT_EQ(app.project.tracks[2].clips[0].id, 44u);
    EXPECT_EQ(app.project.tracks[2].clips[0].track, 2u);
    EXPECT_EQ(app.project.node_routes, default_node_routes(app.project.tracks));
    // The engine holds its own copy of the routes, so changing the project alone is not enough;
    // both have to agree after the import.
    EXPECT_EQ(app.engine->routes.get(), app.project.node_routes);
    EXPECT_TRUE(app.project.performance_clip_settings.empty());
    EXPECT_FALSE(app.performance_view.performance_focus_clip.has_value());
    EXPECT_TRUE(app.selected_clips.empty());
    EXPECT_EQ(app.selected_track, 0u);
    EXPECT_EQ(app.selected_clip, 42u);
    EXPECT_EQ(app.status_text, "MIDI imported");
    // The new tracks' programs are all eligible for a preset after a replace.
    EXPECT_EQ(tracks_for_gm_presets(app.project.tracks, 0), (std::vector<std::size_t>{0, 1}));
}

TEST_F(MidiImportApp, AppendingPresetsOnlyTheNewTracks) {
    app.plugin_picker.plugin_list = default_instruments();
    app.project.tracks = {existing_track("Old", 3, 0)};  // has an instrument and a program
    import_file(three_track_file(), 8.0f);
    ASSERT_EQ(app.project.tracks.size(), 4u);
    ASSERT_TRUE(app.selected_track.has_value());
    // After an append the selected track is the first new one, so its index also marks where the
    // new tracks begin. The old track at 0 has an instrument and a program but lies before it, and
    // the file's third track has no program, which leaves 1 and 2.
    EXPECT_EQ(tracks_for_gm_presets(app.project.tracks, *app.selected_track), (std::vector<std::size_t>{1, 2}));
}

TEST_F(MidiImportApp, ExcludingEveryTrackKeepsTheProjectButMarksItChanged) {
    app.plugin_picker.plugin_list = default_instruments();
    for (const std::optional<float> beat : {std::optional<float>{}, std::optional<float>{4.0f}}) {
        SCOPED_TRACE(beat ? "append" : "replace");
        app.project.tracks = {existing_track("Keep", 5, 0)};
        app.project.node_routes = default_node_routes(app.project.tracks);
        app.project.performance_clip_settings[5].loop_enabled = true;
        app.selected_track = 0;
        app.selected_clip = 5;
        // The flag is cleared after the setup, so that it can be set again only by the import
        // below.
        app.dirty = false;
        const std::vector<Track> before = app.project.tracks;

        import_file(three_track_file(), beat, [](MidiImportDialogState& state) {
            // The list is filled with false at its full size. Emptying it would do the opposite,
            // since a missing entry counts as ticked.
            state.include.assign(state.include.size(), false);
        });

        EXPECT_EQ(app.status_text, "No MIDI tracks imported");
        EXPECT_EQ(app.project.tracks, before);
        EXPECT_EQ(app.project.node_routes, default_node_routes(before));
        // With nothing to import, even the replacing mode has to leave the old clip's settings,
        // the routes and the selection alone; clearing them before checking for built tracks would
        // lose them. The window still closes.
        EXPECT_EQ(app.project.performance_clip_settings.size(), 1u);
        EXPECT_EQ(app.selected_track, 0u);
        EXPECT_EQ(app.selected_clip, 5u);
        EXPECT_TRUE(app.dirty);
        EXPECT_FALSE(app.midi_files.show_import_midi);
        EXPECT_FALSE(app.midi_files.midi_import.has_value());
    }
}

// No import was prepared, so there is no state to consume; applying has to return before it
// touches the project, the status or the changed flag.
TEST_F(MidiImportApp, ApplyWithoutStateDoesNothing) {
    apply_midi_import(app);
    EXPECT_TRUE(app.project.tracks.empty());
    EXPECT_FALSE(app.dirty);
    EXPECT_EQ(app.status_text, "Ready");
}

TEST_F(MidiImportApp, ExportWritesTheSelectedTracksNotes) {
    Track track;
    // The positions are simple binary fractions of a beat, and the notes read back are compared
    // for exact equality, so a value that fell between two ticks would not survive the trip
    // through the file.
    track.midi_notes = {new_piano_roll_note(1.0f, 0.5f, 60, 90), new_piano_roll_note(2.25f, 1.0f, 67, 110)};
    // An empty track stands before the selected one, so exporting the first track instead of the
    // selected one would lose the notes and fail the comparison.
    app.project.tracks = {Track{}, track};
    app.selected_track = 1;
    const auto path = file("out.mid");

    auto exported = export_midi_to(app, path.string());
    ASSERT_TRUE(exported.ok()) << exported.error();
    EXPECT_EQ(app.status_text, "MIDI exported");

    auto read_back = import_midi_tracks(path);
    ASSERT_TRUE(read_back.ok()) << read_back.error();
    ASSERT_EQ(read_back->size(), 1u);
    EXPECT_EQ((*read_back)[0].notes, track.midi_notes);
}

TEST_F(MidiImportApp, ExportWithoutASelectedTrackFailsAndWritesNothing) {
    app.project.tracks = {Track{}};
    app.project.tracks[0].midi_notes = {new_piano_roll_note(0.0f, 1.0f, 60, 100)};
    const auto path = file("none.mid");
    // The second selection is an index past the only track. It has to be treated like no selection
    // and be caught before the file is created.
    for (const std::optional<std::size_t> selection : {std::optional<std::size_t>{}, std::optional<std::size_t>{1}}) {
        app.selected_track = selection;
        auto exported = export_midi_to(app, path.string());
        ASSERT_FALSE(exported.ok());
        EXPECT_EQ(exported.error(), "No track selected");
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(app.status_text, "Ready");
    }
}

TEST_F(MidiImportApp, ExportToAnUnwritablePlaceReportsTheSystemError) {
    app.project.tracks = {Track{}};
    app.selected_track = 0;
    // The parent folder does not exist and the export does not create it. The wording of the error
    // is the system's, so the test asks only for some text and for an unchanged status line.
    auto exported = export_midi_to(app, (temp / "no-such-folder" / "out.mid").string());
    ASSERT_FALSE(exported.ok());
    EXPECT_FALSE(exported.error().empty());
    EXPECT_EQ(app.status_text, "Ready");
}

TEST_F(MidiImportApp, FindPluginByNameScansWhenTheListIsEmpty) {
    // The lookup scans only while this list is empty, so the check guards the precondition of the
    // whole test.
    ASSERT_TRUE(app.plugin_picker.plugin_list.empty());
    EXPECT_EQ(find_plugin_by_name(app, "QuillSynth"), std::nullopt);  // the sampler is never found
    ASSERT_FALSE(app.plugin_picker.plugin_list.empty());
    // The scan puts the built-in sampler at the front, so the list is not empty afterwards even
    // with no plug-in installed, and the next lookup will not scan again.
    EXPECT_EQ(app.plugin_picker.plugin_list.front(), quillsynth_plugin_entry());

    // A filled list is used as it is.
    app.plugin_picker.plugin_list = {vst3("GlassSynth")};
    EXPECT_EQ(find_plugin_by_name(app, "glass"), "/plugins/GlassSynth.vst3");
}

TEST_F(MidiImportApp, FindPluginByNameFindsInstalledVst3Bundles) {
    // Bundles are folders; the CLAP file beside one of them must not be chosen.
    for (const char* name : {"RippleSynth", "AmberSynth"}) {
        // Each bundle sits two folders below the working directory, for example
        // synths/RippleSynth/RippleSynth.vst3, so the scan has to go down into subfolders to find
        // it.
        std::filesystem::create_directories(temp / "work" / "synths" / name / (std::string(name) + ".vst3"));
    }
    ASSERT_TRUE(write_file_atomically(temp / "work" / "synths" / "RippleSynth" / "RippleSynth.clap",
                                      std::string_view("not loaded"))
                    .ok());

    const auto ripple = find_plugin_by_name(app, "RIPPLESYNTH");
    ASSERT_TRUE(ripple.has_value());
    // Only the last part of the path is compared, which leaves open how the scan writes the
    // folders before it.
    EXPECT_EQ(std::filesystem::path(*ripple).filename(), "RippleSynth.vst3");
    const auto amber = find_plugin_by_name(app, "Ambersynth");
    ASSERT_TRUE(amber.has_value());
    EXPECT_EQ(std::filesystem::path(*amber).filename(), "AmberSynth.vst3");
    EXPECT_EQ(find_plugin_by_name(app, "MossSynth"), std::nullopt);
}

TEST_F(MidiImportApp, ImportUsesTheScannedInstruments) {
    // Only one of the two default instruments is installed and the plug-in list is left empty, so
    // the import itself has to trigger the scan. The melodic tracks get the bundle; the drum track
    // stays without an instrument and its chooser's name is reported.
    std::filesystem::create_directories(temp / "work" / "synths" / "RippleSynth" / "RippleSynth.vst3");
    import_file(three_track_file());
    ASSERT_EQ(app.project.tracks.size(), 3u);
    ASSERT_TRUE(app.project.tracks[0].instrument_path.has_value());
    EXPECT_EQ(std::filesystem::path(*app.project.tracks[0].instrument_path).filename(), "RippleSynth.vst3");
    EXPECT_FALSE(app.project.tracks[1].instrument_path.has_value());
    EXPECT_EQ(app.status_text, "MIDI imported (missing: Ambersynth)");
}

}  // namespace
}  // namespace velmora
