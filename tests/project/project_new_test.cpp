// New Project, the undo history that every command replacing the project
// forgets (undo must never bring another project's tracks back), and the
// engine handles that a replacement which fails leaves in place.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/model/track_labels.h"
#include "app/project/project_repairs.h"
#include "app/model/midi_file.h"
#include "support/project_fixture.h"
#include "support/scripted_file_picker.h"
#include "app/project_commands/midi_import_commands.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/project_commands/project_open_commands.h"
#include "app/project_commands/project_save_commands.h"
#include "app/project_commands/template_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScriptedFilePicker;

// Runs the commands that swap the open project for another and compares the app before and after.
// The fixture hands the app a scripted picker and points two XDG variables into temp_, so dialogs
// are answered by the test and saves land in the temporary folder. Tests that loop over a table
// first bring the app to a known state, with fill_history or a new DawApp, then run the case and
// check the result. The helpers supply the inputs: a MIDI file, filled undo stacks, and a project
// that fails late in loading.
class ReplacingCommands : public testing::ProjectFixture {
protected:
    // The constructor body runs after the member initialisers, so picker already exists here. App
    // and test share it, which lets a test queue answers later.
    ReplacingCommands() { app->file_picker = picker; }


    fs::path midi_file() {
        const fs::path path = folder("tune.mid");
        // EXPECT rather than ASSERT: GoogleTest's fatal assertions return without a value, so they
        // do not compile in a function that returns one.
        EXPECT_TRUE(export_midi_file(path, {new_piano_roll_note(0, 1, 60, 100)}, 480).ok());
        return path;
    }

    // Assigns both stacks instead of adding to them, so a loop can call this before each case and
    // start from the same counts. The sizes differ, two undo and one redo, so a check on sizes
    // also notices swapped stacks.
    void fill_history() {
        UndoSnapshot snapshot = capture_undo_snapshot(*app);
        snapshot.project_name = "Old";
        app->history.undo_stack = {snapshot, snapshot};
        app->history.redo_stack = {snapshot};
    }

    // A project folder whose file reads, with a clip file that does not: the
    // load fails only after the project file was read.
    fs::path project_with_broken_clip_file(const std::string& name) {
        ProjectState project;
        project.name = name;
        Track track;
        track.name = "Bass";
        track.instrument_params = params_named(default_cc_lane_names());
        track.clips = {midi_clip(3, 0, 4)};
        project.tracks = {track};
        write_project(folder(name), project);
        // Must come after write_project, so that the garbage is what the load finds at this path.
        // The name follows from the values above: first track, "Bass", clip 3 gives 01_Bass_clip3.
        // If the name no longer matched, the garbage would not be read and the load would not fail
        // for the intended reason.
        testing::write_text(folder(name) / "midi/01_Bass_clip3.mid", "MThd garbage");
        return folder(name);
    }

    // Collects addresses, not contents, so two lists are equal only if the tracks still use the
    // same state objects in the same order. A rebuilt state with identical values counts as a
    // change.
    std::vector<const TrackEngineState*> engine_states() const {
        std::vector<const TrackEngineState*> states;
        for (const TrackRuntime& runtime : app->track_runtimes) states.push_back(runtime.state.get());
        return states;
    }

    bool history_empty() const { return app->history.undo_stack.empty() && app->history.redo_stack.empty(); }

    // temp_ belongs to the base class, so it is ready when these members are initialised.
    ScopedEnv music_{"XDG_MUSIC_DIR", (temp_ / "music").string()};
    ScopedEnv config_{"XDG_CONFIG_HOME", (temp_ / "config").string()};
    std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
};

TEST_F(ReplacingCommands, NewProjectGivesOneEmptyTrackAndKeepsTempoKeyAndSettings) {
    app->project_path = folder("Old").string();
    app->project.artist = "Artist";
    app->project.title = "Title";
    app->project.album = "Album";
    app->project.genre = "Genre";
    app->project.year = "1999";
    app->project.comment = "Comment";
    // From here to the launch quantize the values must survive New Project, unlike the texts
    // above, which must be cleared. They are set to distinctive values so that a reset to defaults
    // would show.
    app->project.tempo_bpm = 140.0f;
    app->project.project_key = 4;
    app->project.project_key_minor = true;
    app->project.performance_launch_quantize_beats = 0.5f;
    app->settings.recent_projects = {"/songs/a"};
    app->selected_track = 3;
    app->selected_clip = 2;
    app->selected_clips = {1, 2};
    app->piano_roll.selected_notes = {0, 3};
    // A clip drag running when the project is replaced.
    app->arranger_view.clip_drag.emplace().clip_id = 2;
    app->cursor_beat = 17.0f;
    // Adds an entry under key 1, so that the later check for an empty map has something to prove.
    app->project.performance_clip_settings[1] = {};
    app->performance_view.performance_focus_clip = 1;
    MasterCompSettings loud = default_master_comp_settings();
    // Flipping the flag makes the settings differ from the default whichever way the default is
    // set.
    loud.enabled = !loud.enabled;
    loud.threshold_db = -30.0f;
    app->engine->master_settings.set(loud);
    app->engine->master_comp_state.set(0.25f);
    // Comes last in the setup, so the project counts as changed when it is replaced and the checks
    // on dirty and last_edit_time mean something.
    mark_dirty(*app);

    new_project(*app);

    // The whole track is compared, so a field not set here must have the value of a
    // default-constructed Track. Leftover clips or notes would fail the comparison without being
    // named.
    Track expected;
    expected.name = "Track 1";
    expected.level = 0.8f;
    expected.instrument_params = params_named(default_cc_lane_names());
    ASSERT_EQ(app->project.tracks.size(), 1u);
    EXPECT_EQ(app->project.tracks[0], expected);
    // Pins the number of lanes separately: the expected track gets its parameters from the same
    // function, so a change in that function would otherwise pass unnoticed.
    EXPECT_EQ(app->project.tracks[0].instrument_params.size(), 5u);
    EXPECT_EQ(app->project.name, "Untitled Project");
    EXPECT_EQ(app->project_path, "");
    for (const std::string* text : {&app->project.artist, &app->project.title, &app->project.album,
                                    &app->project.genre, &app->project.year, &app->project.comment}) {
        EXPECT_EQ(*text, "");
    }
    EXPECT_EQ(app->selected_track, 0u);
    EXPECT_FALSE(app->selected_clip);
    EXPECT_TRUE(app->selected_clips.empty());
    EXPECT_TRUE(app->piano_roll.selected_notes.empty());
    EXPECT_FALSE(app->arranger_view.clip_drag);
    EXPECT_EQ(app->cursor_beat, 0.0f);
    EXPECT_TRUE(app->project.performance_clip_settings.empty());
    EXPECT_FALSE(app->performance_view.performance_focus_clip);
    EXPECT_EQ(app->project.node_routes, default_node_routes(app->project.tracks));
    // The project's routes and the engine's copy are separate, and both must describe the new
    // single track.
    EXPECT_EQ(app->engine->routes.get(), app->project.node_routes);
    EXPECT_EQ(app->engine->master_settings.get(), default_master_comp_settings());
    EXPECT_EQ(app->engine->master_comp_state.get(), 1.0f);

    EXPECT_EQ(app->project.tempo_bpm, 140.0f);
    EXPECT_EQ(app->project.project_key, 4);
    EXPECT_TRUE(app->project.project_key_minor);
    EXPECT_EQ(app->project.performance_launch_quantize_beats, 0.5f);
    EXPECT_EQ(app->settings.recent_projects, std::vector<std::string>{"/songs/a"});

    EXPECT_FALSE(app->dirty);
    EXPECT_FALSE(app->last_edit_time);
    EXPECT_EQ(app->status_text, "New project");
}

TEST_F(ReplacingCommands, EveryReplacingCommandForgetsTheUndoHistory) {
    struct Case {
        const char* command;
        std::function<void()> run;
    };
    // An ASSERT inside one of these lambdas leaves the lambda, not the test, so the history check
    // after the run still happens and names the command.
    const Case cases[] = {
        {"New Project", [this] { new_project(*app); }},
        {"Open", [this] { ASSERT_TRUE(load_project_folder(*app, one_track_project_on_disk("Song").string()).ok()); }},
        {"Open through the picker",
         [this] {
             // Queues one answer, which the dialog on the next line uses up. With nothing queued
             // the picker would act as cancelled and the project would stay.
             picker->queue(one_track_project_on_disk("Picked").string());
             ASSERT_TRUE(open_project_dialog(*app).ok());
         }},
        {"Template", [this] { ASSERT_TRUE(load_template(*app, one_track_project_on_disk("Template").string()).ok()); }},
        {"Replacing MIDI import",
         [this] {
             // The import takes two steps: this one reads the file and leaves the import waiting,
             // and apply_midi_import replaces the project.
             ASSERT_TRUE(import_midi_file(*app, midi_file().string()).ok());
             apply_midi_import(*app);
         }},
    };
    // The cases share one app, so each starts from the project the previous one left. The history
    // must therefore be filled again every time, or an already empty one would pass.
    for (const Case& c : cases) {
        fill_history();
        c.run();
        EXPECT_TRUE(history_empty()) << c.command;
    }
}

TEST_F(ReplacingCommands, CommandsThatKeepTheProjectKeepTheUndoHistory) {
    struct Case {
        const char* command;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"failed open",
         [this] {
             // The folder exists but holds no project file, so the open gets past a missing folder
             // and still fails.
             fs::create_directories(folder("Empty"));
             EXPECT_FALSE(load_project_folder(*app, folder("Empty").string()).ok());
         }},
        {"cancelled picker", [this] { EXPECT_TRUE(open_project_dialog(*app).ok()); }},
        {"appending MIDI import",
         [this] {
             // The appending import is prepared with a third argument, 4.0f, where the replacing
             // one goes through import_midi_file.
             ASSERT_TRUE(prepare_midi_import(*app, midi_file().string(), 4.0f).ok());
             apply_midi_import(*app);
         }},
        {"save", [this] { EXPECT_TRUE(save_project(*app).ok()); }},
    };
    for (const Case& c : cases) {
        fill_history();
        c.run();
        // Exact sizes, not just non-empty stacks: a command that dropped one entry or pushed one
        // of its own would fail here as well.
        EXPECT_EQ(app->history.undo_stack.size(), 2u) << c.command;
        EXPECT_EQ(app->history.redo_stack.size(), 1u) << c.command;
    }
}

TEST_F(ReplacingCommands, ReplacementsThatFailKeepTheOpenProjectsEngineHandles) {
    struct Case {
        const char* command;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"open of a folder without a project",
         [this] {
             fs::create_directories(folder("Empty"));
             EXPECT_FALSE(load_project_folder(*app, folder("Empty").string()).ok());
         }},
        {"open with an unreadable clip file",
         [this] { EXPECT_FALSE(load_project_folder(*app, project_with_broken_clip_file("Song").string()).ok()); }},
        {"template that does not parse",
         [this] {
             // A lone opening brace is incomplete JSON, so this template fails while parsing,
             // earlier than the one with a broken clip file.
             testing::write_text(folder("Broken") / "project.json", "{");
             EXPECT_FALSE(load_template(*app, folder("Broken").string()).ok());
         }},
        {"template with an unreadable clip file",
         [this] { EXPECT_FALSE(load_template(*app, project_with_broken_clip_file("Template").string()).ok()); }},
        {"replacing MIDI import with every track left out",
         [this] {
             ASSERT_TRUE(import_midi_file(*app, midi_file().string()).ok());
             // Keeps the length of the list and turns off each entry, so the import is still valid
             // but has nothing to bring in.
             app->midi_files.midi_import->include.assign(app->midi_files.midi_import->include.size(), false);
             apply_midi_import(*app);
             EXPECT_EQ(app->status_text, "No MIDI tracks imported");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A new app for each case, so one failure cannot hide or cause another. The lambdas reach
        // it through this and see the new object. It does not have the scripted picker, which
        // these cases do not need.
        app = std::make_unique<DawApp>();
        app->clip_caches.audio_duration_cache["audio/loop.wav"] = 2.0f;
        // The lock is held by a temporary and ends with this statement, so it is free again when
        // the command runs. The entry is a marker: a command that cleared the schedule before
        // failing would lose it.
        app->engine->clip_schedule.lock()->push_back(ScheduledAudioClip{});
        const std::vector<Track> tracks_before = app->project.tracks;
        // Taken before the run, as the addresses are what the command must not change.
        const std::vector<const TrackEngineState*> states_before = engine_states();

        c.run();

        EXPECT_EQ(app->project.tracks, tracks_before);
        // Runtimes and tracks go in pairs, so a failed load must not leave one list longer than
        // the other.
        EXPECT_EQ(app->track_runtimes.size(), app->project.tracks.size());
        EXPECT_EQ(engine_states(), states_before) << "the open tracks keep their engine handles";
        EXPECT_EQ(app->clip_caches.audio_duration_cache.count("audio/loop.wav"), 1u);
        EXPECT_EQ(app->engine->clip_schedule.lock()->size(), 1u);
    }
}

}  // namespace
}  // namespace velmora
