// Opening project folders: the MIDI folder, every repair with its status
// text, and loads that fail without touching the open project.

#include <gtest/gtest.h>

#include "app/model/track_labels.h"
#include "app/model/midi_file.h"
#include "app/model/smf.h"
#include "app/project/project_folder_read.h"
#include "support/project_fixture.h"
#include "support/effect_slots.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// A track with level and lanes filled in, so that a test compares only the repairs it is about.
Track track_named(const std::string& name) {
    Track track;
    track.name = name;
    track.level = 0.8f;
    track.instrument_params = params_named(default_param_lane_names());
    return track;
}

ProjectState project_with(std::vector<Track> tracks) {
    ProjectState project;
    project.name = "Song";
    project.tempo_bpm = 120.0f;
    project.tracks = std::move(tracks);
    return project;
}

// Reduces notes to their start beats, since most tests here ask only which notes arrived and
// where.
std::vector<float> starts(const std::vector<PianoRollNote>& notes) {
    std::vector<float> result;
    for (const auto& note : notes) result.push_back(note.start_beats);
    return result;
}

// A MIDI file whose notes sit on the given channels, one note per channel at
// the given beat.
void write_channel_file(const fs::path& path, const std::vector<std::pair<std::uint8_t, float>>& notes) {
    SmfTrack track;
    std::uint32_t previous = 0;
    for (const auto& [channel, beat] : notes) {
        // At 480 ticks a beat, each note lasts 240 ticks, or half a beat. SMF times are gaps from
        // the event before: notes at beats 0 and 1 give gaps 0, 240, 240, 240. The notes must come
        // in time order and at least half a beat apart, because the gap is unsigned and would
        // wrap.
        const auto tick = static_cast<std::uint32_t>(beat * 480);
        track.events.push_back({tick - previous, SmfChannelMessage{SmfMessageKind::NoteOn, channel, 60, 100}});
        track.events.push_back({240, SmfChannelMessage{SmfMessageKind::NoteOff, channel, 60, 0}});
        previous = tick + 240;
    }
    // The SMF format requires an end-of-track event as the last event of a track.
    track.events.push_back({0, SmfMetaEvent{smf_meta_end_of_track, {}}});
    SmfFile file{0, SmfMetricalDivision{480}, {track}};
    const auto bytes = encode_smf(file);
    // A failed ASSERT only leaves this helper; the calling test goes on without the file.
    ASSERT_TRUE(bytes.ok());
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), static_cast<long>(bytes->size()));
}

class ProjectLoad : public testing::ProjectFixture {};

// A clip that has notes in project.json ignores its MIDI file. The values set here go beyond what
// the file could give back, so comparing whole notes shows that nothing was read from it or
// trimmed.
TEST_F(ProjectLoad, NotesInTheProjectFileAreKeptOverTheMidiFolder) {
    PianoRollNote shaped = new_piano_roll_note(16.0f, 0.1f, 64, 90);  // shorter than a file read gives back
    shaped.pan = -0.5f;
    shaped.cutoff = 0.9f;
    shaped.resonance = 0.3f;
    // The clip covers beats 16 to 24, so a note at beat 30 lies outside it and must still survive
    // the load.
    PianoRollNote outside = new_piano_roll_note(30.0f, 1.0f, 65, 90);  // past the clip's end
    Track bass = track_named("Bass");
    bass.clips = {midi_clip(3, 16, 8, {shaped, outside})};
    write_project(folder("song"), project_with({bass}));
    write_channel_file(folder("song/midi/01_Bass_clip3.mid"), {{0, 0.0f}, {0, 1.0f}});

    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    ASSERT_EQ(app->project.tracks[0].clips[0].midi_notes.size(), 2u);
    EXPECT_EQ(app->project.tracks[0].clips[0].midi_notes[0], shaped);
    EXPECT_EQ(app->project.tracks[0].clips[0].midi_notes[1], outside);
}

// Beats in a clip's file count from the clip's start: file beats 0 and 1 in a clip at beat 16
// become 16 and 17. The clip's source length becomes its own length of 8, and the track's list
// receives the same notes.
TEST_F(ProjectLoad, ClipFilesFillClipsWithoutNotes) {
    Track bass = track_named("Bass");
    bass.clips = {midi_clip(3, 16, 8)};
    write_project(folder("song"), project_with({bass}));
    write_channel_file(folder("song/midi/01_Bass_clip3.mid"), {{0, 0.0f}, {0, 1.0f}});

    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    const Clip& clip = app->project.tracks[0].clips[0];
    EXPECT_EQ(starts(clip.midi_notes), (std::vector<float>{16.0f, 17.0f}));
    EXPECT_EQ(clip.midi_source_beats, 8.0f);
    EXPECT_EQ(starts(app->project.tracks[0].midi_notes), (std::vector<float>{16.0f, 17.0f}));
}

// Two files name clip 3, and the later one in name order replaces the earlier instead of adding to
// it, so only beat 2 remains.
TEST_F(ProjectLoad, LaterFileWinsAndOnlyTheLowestChannelCounts) {
    Track bass = track_named("Bass");
    bass.clips = {midi_clip(3, 0, 8), midi_clip(4, 8, 8)};
    write_project(folder("song"), project_with({bass}));
    write_channel_file(folder("song/midi/01_A_clip3.mid"), {{0, 1.0f}});
    write_channel_file(folder("song/midi/01_B_clip3.mid"), {{0, 2.0f}});
    // Of channels 5 and 2 only the lower is read. Its note at file beat 3 lands at 8 + 3 = 11, and
    // the note of channel 5 at beat 0 would have shown up as 8.
    write_channel_file(folder("song/midi/01_C_clip4.mid"), {{5, 0.0f}, {2, 3.0f}});

    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    EXPECT_EQ(starts(app->project.tracks[0].clips[0].midi_notes), (std::vector<float>{2.0f}));
    EXPECT_EQ(starts(app->project.tracks[0].clips[1].midi_notes), (std::vector<float>{11.0f}));
}

// With three tracks, file number 05 points past the last one, 00 comes before the first and
// "Bass.mid" has no number. The text file has a valid number but the wrong extension; parsing it
// as MIDI would make the whole load fail.
TEST_F(ProjectLoad, FilesThatNameNoTrackAreIgnored) {
    write_project(folder("song"), project_with({track_named("A"), track_named("B"), track_named("C")}));
    for (const char* name : {"Bass.mid", "00_Bass.mid", "05_x.mid"}) write_channel_file(folder("song/midi") / name, {{0, 0.0f}});
    write_text(folder("song/midi/01_x.txt"), "not MIDI");
    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    for (const Track& track : app->project.tracks) EXPECT_TRUE(track.clips.empty());
}

// A file without a clip id belongs to the whole track, which here has no clip to receive the
// notes, so one is made at beat 0.
TEST_F(ProjectLoad, TrackFileGivesATrackWithoutClipsAClip) {
    Track other = track_named("Other");
    other.clips = {midi_clip(9, 0, 4)};
    write_project(folder("song"), project_with({track_named("Pad"), other}));
    write_channel_file(folder("song/midi/01_Pad.mid"), {{0, 0.0f}, {0, 2.0f}});
    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    ASSERT_EQ(app->project.tracks[0].clips.size(), 1u);
    const Clip& made = app->project.tracks[0].clips[0];
    EXPECT_EQ(made.name, "MIDI");
    // Clip ids are unique across the project, so the new one follows the highest in use on another
    // track: 9 + 1.
    EXPECT_EQ(made.id, 10u);
    EXPECT_EQ(made.start_beats, 0.0f);
    // The last note starts at beat 2 and lasts half a beat, so the clip ends at 2.5.
    EXPECT_EQ(made.length_beats, 2.5f);
    EXPECT_EQ(made.midi_source_beats, 2.5f);
    EXPECT_EQ(made.audio_gain, 1.0f);
}

// Notes found only in a track's own list need a clip to live in. A track without clips or with
// only audio gets a new MIDI clip, while an existing MIDI clip takes the notes that fall inside
// it.
TEST_F(ProjectLoad, TrackNotesMoveIntoClipsWithoutAMidiFolder) {
    Track lone = track_named("Lone");
    lone.midi_notes = {new_piano_roll_note(0.5f, 0.25f, 60, 100)};
    Track audio_only = track_named("Audio");
    Clip audio;
    audio.id = 1;
    audio.length_beats = 4;
    audio_only.clips = {audio};
    audio_only.midi_notes = {new_piano_roll_note(2.0f, 1.0f, 60, 100)};
    Track ranged = track_named("Ranged");
    ranged.clips = {midi_clip(2, 4, 4)};
    ranged.midi_notes = {new_piano_roll_note(3.0f, 1.0f, 60, 100), new_piano_roll_note(5.0f, 1.0f, 62, 100)};
    write_project(folder("song"), project_with({lone, audio_only, ranged}));

    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    ASSERT_EQ(app->project.tracks[0].clips.size(), 1u);
    // The only note ends at beat 0.75, and the clip made for it is a full beat long.
    EXPECT_EQ(app->project.tracks[0].clips[0].length_beats, 1.0f);
    EXPECT_EQ(starts(app->project.tracks[0].clips[0].midi_notes), (std::vector<float>{0.5f}));
    ASSERT_EQ(app->project.tracks[1].clips.size(), 2u);
    EXPECT_TRUE(app->project.tracks[1].clips[1].is_midi);
    // The clip covers beats 4 to 8, so the note at beat 5 goes in and the one at beat 3 does not.
    EXPECT_EQ(starts(app->project.tracks[2].clips[0].midi_notes), (std::vector<float>{5.0f}));
    EXPECT_EQ(app->project.tracks[2].clips[0].midi_source_beats, 4.0f);
}

// A written or generated "project.json" holds its notes in the clips and
// may leave the tracks' lists, which the engine and the render play, empty
// or stale: the read rebuilds them from the clips whether a `midi` folder
// exists or not (without one, the command-line render played every clip
// silent), and an opened project hands them to the engine.
TEST_F(ProjectLoad, TrackListsAreRebuiltFromClipNotesWithOrWithoutAMidiFolder) {
    Track looping = track_named("Loop");
    Clip loop = midi_clip(1, 2, 1, {new_piano_roll_note(2.0f, 0.1f, 60, 100)});
    // One beat of clip over a quarter beat of source gives four passes, so a single note at beat 2
    // is heard at 2, 2.25, 2.5 and 2.75.
    loop.midi_source_beats = 0.25f;  // the note sounds on every quarter beat of the clip
    looping.clips = {loop};
    Track stale = track_named("Stale");
    // The notes are written out of order, and the rebuilt list has to be sorted by start. The old
    // entry at beat 7 is in no clip and must vanish.
    stale.clips = {midi_clip(2, 0, 4, {new_piano_roll_note(1.0f, 1.0f, 62, 100), new_piano_roll_note(0.0f, 1.0f, 60, 100)})};
    stale.midi_notes = {new_piano_roll_note(7.0f, 1.0f, 64, 100)};
    for (const bool midi_folder : {false, true}) {
        SCOPED_TRACE(midi_folder ? "with a midi folder" : "without a midi folder");
        const fs::path song = folder(midi_folder ? "with" : "without");
        write_project(song, project_with({looping, stale}));
        // The folder stays empty: its mere presence must not change the result.
        if (midi_folder) fs::create_directories(song / "midi");

        // Reading alone needs no app, as in a command-line render; the load further down does the
        // same and then fills the engine.
        const auto read = read_project_folder(song);
        ASSERT_TRUE(read.ok()) << read.error();
        const std::vector<Track>& tracks = read->project.tracks;
        EXPECT_EQ(starts(tracks[0].midi_notes), (std::vector<float>{2.0f, 2.25f, 2.5f, 2.75f}));
        EXPECT_EQ(starts(tracks[1].midi_notes), (std::vector<float>{0.0f, 1.0f}));

        ASSERT_TRUE(load_project_folder(*app, song.string()).ok());
        ASSERT_EQ(app->track_runtimes.size(), 2u);
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            // The engine plays from its own note lists, so they are compared with what the read
            // returned, track by track.
            EXPECT_EQ(*app->track_runtimes[i].state->notes.get(), tracks[i].midi_notes) << i;
        }
    }
}

// Covers two cases with one project: no saved routes, where defaults are made, and saved routes
// that point at things which do not exist, which are dropped or corrected.
TEST_F(ProjectLoad, RoutesAndLaunchSettingsAreRepaired) {
    Track plain = track_named("Plain");
    Track effects = track_named("Effects");
    for (const char* name : {"A", "B", "C"}) effects.effects.push_back(testing::effect_slot(install_plugin(name)));
    ProjectState project = project_with({plain, effects});
    project.tracks[0].clips = {midi_clip(5, 0, 4)};
    project.performance_clip_settings[5].loop_enabled = true;
    // No clip has id 99, so this entry is removed while the one for clip 5 stays.
    project.performance_clip_settings[99].loop_enabled = true;
    write_project(folder("defaults"), project);
    ASSERT_TRUE(load_project_folder(*app, folder("defaults").string()).ok());
    // One route for the track without effects plus one for each of the three effects on the other
    // track.
    ASSERT_EQ(app->project.node_routes.size(), 4u);
    EXPECT_EQ(app->project.node_routes[0].to_fx, std::nullopt);
    for (std::size_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(app->project.node_routes[slot + 1].from_track, 1u);
        EXPECT_EQ(app->project.node_routes[slot + 1].to_fx, slot);
        EXPECT_EQ(app->project.node_routes[slot + 1].kind, NodeRouteKind::AudioSend);
        EXPECT_TRUE(app->project.node_routes[slot + 1].enabled);
    }
    EXPECT_EQ(app->project.performance_clip_settings.size(), 1u);
    EXPECT_TRUE(app->project.performance_clip_settings.contains(5));

    NodeRouteLink from_missing;
    // The project has two tracks, so a route from track 5 has no source and is dropped whole.
    from_missing.from_track = 5;
    from_missing.kind = NodeRouteKind::AudioSidechain;
    NodeRouteLink wide_pair;
    wide_pair.from_track = 0;
    wide_pair.to_track = 1;
    // Here both tracks exist, so the route is kept and only its details are repaired: output pair
    // 12 is limited to 7, and slot 4 is cleared because only two effects are left after the pop
    // below.
    wide_pair.source_output_pair = 12;
    wide_pair.to_fx = 4;
    project.tracks[1].effects.pop_back();
    project.node_routes = {from_missing, wide_pair};
    write_project(folder("pruned"), project);
    ASSERT_TRUE(load_project_folder(*app, folder("pruned").string()).ok());
    ASSERT_EQ(app->project.node_routes.size(), 1u);
    EXPECT_EQ(app->project.node_routes[0].source_output_pair, 7u);
    EXPECT_EQ(app->project.node_routes[0].to_fx, std::nullopt);
    // The engine must hold the repaired routes and not those from the file.
    EXPECT_EQ(app->engine->routes.get(), app->project.node_routes);
}

// When the plugin cannot be found, everything that belongs to it goes too: its id, its saved state
// and its parameters, which fall back to the default lanes. The MIDI program is the track's own
// and stays.
TEST_F(ProjectLoad, MissingInstrumentIsClearedAndReported) {
    Track gone = track_named("Gone");
    gone.instrument_path = "synths/Nowhere/Nowhere.vst3";
    gone.instrument_clap_id = "x";
    gone.instrument_params = {{std::nullopt, 1, 0.5f}, {std::nullopt, 2, 0.5f}};
    gone.plugin_state_component = std::vector<std::uint8_t>{1};
    gone.midi_program = 5;
    Track sampler = track_named("Sampler");
    sampler.instrument_path = "Native:QuillSynth";
    sampler.quillsynth = default_quillsynth_state();
    Track installed = track_named("Installed");
    installed.instrument_path = install_plugin("Keys");
    write_project(folder("song"), project_with({gone, sampler, installed}));

    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    const Track& cleared = app->project.tracks[0];
    EXPECT_EQ(cleared.instrument_path, std::nullopt);
    EXPECT_EQ(cleared.instrument_clap_id, std::nullopt);
    EXPECT_EQ(cleared.plugin_state_component, std::nullopt);
    EXPECT_EQ(cleared.instrument_params, params_named(default_cc_lane_names()));
    EXPECT_EQ(cleared.midi_program, 5);
    EXPECT_EQ(app->project.tracks[1].instrument_path, "Native:QuillSynth");  // the sampler in any letter case stays
    EXPECT_EQ(app->project.tracks[2].instrument_path, installed.instrument_path);
    EXPECT_EQ(app->status_text,
              "Loaded " + folder("song").string() + " | cleared 1 missing instrument(s), 0 missing effect(s)");
    // The project in memory now differs from the file, so it counts as changed and a later command
    // will ask before replacing it.
    EXPECT_TRUE(app->dirty);
}

// The plugin file is really there, yet its path lies outside the plugin folders. Existence alone
// is not enough, or a project file could name any code on the disk for loading.
TEST_F(ProjectLoad, InstrumentOutsideThePluginFoldersCountsAsMissing) {
    write_text(folder("elsewhere/Evil.vst3/Contents/x86_64-linux/Evil.so"), "code");
    Track track = track_named("T");
    track.instrument_path = folder("elsewhere/Evil.vst3").string();
    write_project(folder("song"), project_with({track}));
    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    EXPECT_EQ(app->project.tracks[0].instrument_path, std::nullopt);
}

// Dropping slots 0 and 2 moves B from 1 to 0 and D from 3 to 1. Automation lanes and routes name
// effects by slot, so they have to move along, or they would control the wrong effect. What named
// a dropped effect is dropped with it.
TEST_F(ProjectLoad, DroppedEffectsRenumberWhatNamesTheirSlots) {
    Track chain = track_named("Chain");
    chain.effects = {testing::effect_slot("synths/Gone1.vst3", params_named({"g1"})),
                     testing::bypassed(testing::effect_slot(install_plugin("B"), params_named({"b"}))),
                     testing::effect_slot("synths/Gone2.vst3", params_named({"g2"})),
                     testing::bypassed(testing::effect_slot(install_plugin("D"), params_named({"d"})))};
    chain.automation_lanes = {{"on gone", 1, AutomationTarget::effect(0), {}},
                              {"on B", 2, AutomationTarget::effect(1), {}},
                              {"on D", 3, AutomationTarget::effect(3), {}},
                              {"instrument", 4, AutomationTarget::instrument(), {}}};
    Track other = track_named("Other");
    // This track loses nothing. Its route to slot 3 must stay as it is, which shows that
    // renumbering is done track by track.
    for (const char* name : {"E", "F", "G", "H"}) other.effects.push_back(testing::effect_slot(install_plugin(name)));
    // As written elsewhere: D has no entry in the CLAP id and parameter id
    // lists, and the lists go on past the last effect.
    chain.effects[3].listed.clap_id = false;
    chain.effects[3].listed.param_ids = false;
    chain.extra_effect_entries = {testing::bypassed(EffectSlot{})};
    Track bare = track_named("Bare");
    bare.extra_effect_entries = {testing::bypassed(EffectSlot{})};
    ProjectState project = project_with({chain, other, bare});
    auto route_to = [](std::uint64_t track, std::uint64_t slot) {
        NodeRouteLink route;
        route.from_track = 0;
        route.to_track = track;
        route.to_fx = slot;
        route.kind = NodeRouteKind::MidiToFx;
        route.enabled = true;
        return route;
    };
    // The first route leads to a dropped effect and disappears, the next two end at slots 0 and 1,
    // and the last keeps slot 3 on the other track.
    project.node_routes = {route_to(0, 0), route_to(0, 1), route_to(0, 3), route_to(1, 3)};
    write_project(folder("song"), project);

    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    const Track& loaded = app->project.tracks[0];
    // Every kept effect has an entry in each list, and the lists end with the chain.
    std::vector<EffectSlot> kept{chain.effects[1], chain.effects[3]};
    // Rebuilding the chain gives D the list entries it lacked, so the expected value has the
    // default marks instead of those set above.
    kept[1].listed = EffectListEntries{};
    EXPECT_EQ(loaded.effects, kept);
    EXPECT_TRUE(loaded.extra_effect_entries.empty());
    // A track without effects keeps its lists as they were.
    EXPECT_EQ(app->project.tracks[2].extra_effect_entries, bare.extra_effect_entries);
    ASSERT_EQ(loaded.automation_lanes.size(), 3u);
    EXPECT_EQ(loaded.automation_lanes[0].target, AutomationTarget::effect(0));
    EXPECT_EQ(loaded.automation_lanes[1].target, AutomationTarget::effect(1));
    // A lane for the instrument names no slot, so dropping effects leaves it alone.
    EXPECT_EQ(loaded.automation_lanes[2].target, AutomationTarget::instrument());
    ASSERT_EQ(app->project.node_routes.size(), 3u);
    EXPECT_EQ(app->project.node_routes[0].to_fx, 0u);
    EXPECT_EQ(app->project.node_routes[1].to_fx, 1u);
    EXPECT_EQ(app->project.node_routes[2].to_track, 1u);
    EXPECT_EQ(app->project.node_routes[2].to_fx, 3u);
    EXPECT_NE(app->status_text.find("cleared 0 missing instrument(s), 2 missing effect(s)"), std::string::npos);
}

// Sampler state without an instrument path is enough to make the track a sampler track. Relative
// sample paths are joined to the project folder, with backslashes taken as separators, and
// absolute ones stay.
TEST_F(ProjectLoad, SamplerTracksGetTheSamplerPathAndAbsoluteSamples) {
    Track sampler = track_named("Drums");
    sampler.quillsynth = default_quillsynth_state();
    sampler.quillsynth->folder = "samples";
    sampler.quillsynth->samples = {{"samples/kick.wav", "kick", 36, 1, 0, 0, 1, {1, 2, 3}},
                                   {"samples\\snare.wav", "snare", 38, 1, 0, 0, 1, {1, 2, 3}},
                                   {"/abs/hat.wav", "hat", 42, 1, 0, 0, 1, {1, 2, 3}}};
    write_project(folder("kit"), project_with({sampler}));
    ASSERT_TRUE(load_project_folder(*app, folder("kit").string()).ok());
    const QuillSynthState& state = *app->project.tracks[0].quillsynth;
    EXPECT_EQ(app->project.tracks[0].instrument_path, "native:quillsynth");
    EXPECT_EQ(state.folder, (folder("kit") / "samples").string());
    EXPECT_EQ(state.samples[0].path, (folder("kit") / "samples/kick.wav").string());
    EXPECT_EQ(state.samples[1].path, (folder("kit") / "samples/snare.wav").string());
    EXPECT_EQ(state.samples[2].path, "/abs/hat.wav");
}

// A load has to replace everything left from the project before, not just its tracks. So the app
// is first given unsaved changes, a clip selection and a compressor level that all have to be
// reset.
TEST_F(ProjectLoad, LoadSetsPathNameSelectionAndStatus) {
    ProjectState project = project_with({track_named("A")});
    // A blank name is replaced by the folder's, with underscores read as spaces: "Demo_Song"
    // becomes "Demo Song".
    project.name = "  ";
    project.master_settings.enabled = true;
    project.master_settings.ratio = 6.0f;
    // A negative quantize makes no sense as a length and is raised to 0.
    project.performance_launch_quantize_beats = -2.0f;
    write_project(folder("Demo_Song"), project);
    mark_dirty(*app);
    app->selected_clips = {4};
    app->engine->master_comp_state.set(0.3f);
    ASSERT_TRUE(load_project_folder(*app, folder("Demo_Song").string()).ok());
    EXPECT_EQ(app->project.name, "Demo Song");
    EXPECT_EQ(app->project_path, folder("Demo_Song").string());
    EXPECT_EQ(app->selected_track, 0u);
    EXPECT_TRUE(app->selected_clips.empty());
    EXPECT_EQ(app->project.performance_launch_quantize_beats, 0.0f);
    EXPECT_EQ(app->engine->master_settings.get().ratio, 6.0f);
    // The compressor's running gain goes back to 1, so the new project does not begin with the 0.3
    // left from the old one.
    EXPECT_EQ(app->engine->master_comp_state.get(), 1.0f);
    // Filling in the name and limiting the quantize do not count as changes, unlike clearing a
    // missing plugin.
    EXPECT_FALSE(app->dirty);
    EXPECT_EQ(app->status_text, "Loaded " + folder("Demo_Song").string());
    EXPECT_EQ(app->settings.recent_projects.front(), folder("Demo_Song").string());
}

// The load fails at three different stages: in the JSON, in a MIDI file after the JSON was read,
// and at the folder itself. Each must return its error before anything in the app is changed, so
// the project is compared once after all three.
TEST_F(ProjectLoad, FailedLoadLeavesTheOpenProjectUntouched) {
    app->project.tracks = {track_named("Open")};
    app->project.name = "Open Song";
    app->project_path = "/somewhere";
    app->status_text = "Ready";
    const std::vector<Track> before = app->project.tracks;

    write_text(folder("broken/project.json"), R"({"name": "x", "tracks": []})");
    const auto not_a_project = load_project_folder(*app, folder("broken").string());
    ASSERT_FALSE(not_a_project.ok());
    // The parser can tell that a field is missing only at the closing brace, which is the 27th
    // character of the text.
    EXPECT_EQ(not_a_project.error(), "missing field `tempo_bpm` at line 1 column 27");

    Track bass = track_named("Bass");
    bass.clips = {midi_clip(3, 0, 4)};
    write_project(folder("bad_midi"), project_with({bass}));
    // The chunk name is right but its content is not, and project.json next to it is valid, so the
    // failure comes from the MIDI parser.
    write_text(folder("bad_midi/midi/01_Bass_clip3.mid"), "MThd garbage");
    const auto bad_midi = load_project_folder(*app, folder("bad_midi").string());
    ASSERT_FALSE(bad_midi.ok());
    // rfind with position 0 tests only the start of the text; the rest is left open.
    EXPECT_EQ(bad_midi.error().rfind("midi parse error: ", 0), 0u) << bad_midi.error();

    EXPECT_FALSE(load_project_folder(*app, folder("nothing").string()).ok());
    EXPECT_EQ(app->project.tracks, before);
    EXPECT_EQ(app->project.name, "Open Song");
    EXPECT_EQ(app->project_path, "/somewhere");
    // The caller reports the error; the load itself leaves the status line as it was.
    EXPECT_EQ(app->status_text, "Ready");
}

}  // namespace
}  // namespace velmora
