// The edit history of the application object: which edits take an entry,
// the entry limit, empty stacks, an entry taken back, undo and redo, and the
// tracks' engine handles after a restore.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/null_plugin.h"
#include "support/project_fixture.h"
#include "support/stand_in_editor.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/edit_project.h"

namespace velmora {
namespace {

using testing::ProjectFixture;

class UndoHistory : public ProjectFixture {
protected:
    // An edit that can be undone: moves the first clip of track 0.
    bool move_first_clip(float delta) {
        return edit_project(*app, UndoStep::Snapshot, EngineChange::track_notes(0), [&](ProjectState& edited) {
            edited.tracks[0].clips[0].start_beats += delta;
            return true;
        });
    }

    float first_clip_start() const { return app->project.tracks[0].clips[0].start_beats; }

    std::vector<std::uint64_t> runtime_keys() const {
        std::vector<std::uint64_t> keys;
        for (const TrackRuntime& runtime : app->track_runtimes) keys.push_back(runtime.key);
        return keys;
    }

    // What a track move does to both lists (the track commands' own move
    // takes its entry first, as here).
    void move_track_without_command(std::size_t from, std::size_t to) {
        push_undo_snapshot(*app);
        Track track = std::move(app->project.tracks[from]);
        app->project.tracks.erase(app->project.tracks.begin() + from);
        app->project.tracks.insert(app->project.tracks.begin() + to, std::move(track));
        TrackRuntime runtime = std::move(app->track_runtimes[from]);
        app->track_runtimes.erase(app->track_runtimes.begin() + from);
        app->track_runtimes.insert(app->track_runtimes.begin() + to, std::move(runtime));
    }
};

TEST_F(UndoHistory, UndoAndRedoTradeTheWholeStateBack) {
    ASSERT_EQ(app->project.tracks.size(), 6u);
    const ProjectState start = app->project;
    app->selected_track = 2;
    app->selected_clip = 1;
    ASSERT_TRUE(move_first_clip(3.0f));
    app->project.name = "Renamed";
    app->project.tempo_bpm = 90.0f;
    // The performance view's settings, changed by the same edit.
    app->project.performance_clip_settings[app->project.tracks[0].clips[0].id].loop_enabled = true;
    app->project.performance_launch_quantize_beats = 4.0f;
    app->selected_track = 4;
    app->selected_clip.reset();
    app->selected_clips = {7};
    const ProjectState edited = app->project;

    undo(*app);
    EXPECT_EQ(app->project, start);
    EXPECT_EQ(app->selected_track, 2u);
    EXPECT_EQ(app->selected_clip, 1u);
    EXPECT_EQ(app->selected_clips, (std::set<std::uint64_t>{7}));  // not part of an entry
    EXPECT_EQ(app->status_text, "Undo");
    EXPECT_EQ(app->history.undo_stack.size(), 0u);
    EXPECT_EQ(app->history.redo_stack.size(), 1u);

    redo(*app);
    EXPECT_EQ(app->project, edited);
    EXPECT_EQ(app->selected_track, 4u);
    EXPECT_FALSE(app->selected_clip.has_value());
    EXPECT_EQ(app->status_text, "Redo");
    EXPECT_EQ(app->history.undo_stack.size(), 1u);
    EXPECT_EQ(app->history.redo_stack.size(), 0u);
}

// A save followed by an undo must still count as unsaved, or closing the
// window would lose the undone state.
TEST_F(UndoHistory, UndoAndRedoMarkTheProjectChanged) {
    ASSERT_TRUE(move_first_clip(1.0f));
    for (void (*step)(DawApp&) : {&undo, &redo}) {
        mark_clean(*app);
        step(*app);
        EXPECT_TRUE(app->dirty);
        EXPECT_TRUE(app->last_edit_time.has_value());
    }
}

TEST_F(UndoHistory, EmptyStackChangesNothing) {
    for (void (*step)(DawApp&) : {&undo, &redo}) {
        app->status_text = "before";
        const ProjectState project = app->project;
        const std::vector<std::uint64_t> keys = runtime_keys();
        step(*app);
        EXPECT_EQ(app->status_text, "before");
        EXPECT_EQ(app->project, project);
        EXPECT_EQ(runtime_keys(), keys);
        EXPECT_FALSE(app->dirty);
        EXPECT_TRUE(app->history.undo_stack.empty());
        EXPECT_TRUE(app->history.redo_stack.empty());
    }
}

TEST_F(UndoHistory, AnEditEmptiesTheRedoStackAndMarksTheProjectChanged) {
    ASSERT_TRUE(move_first_clip(1.0f));
    ASSERT_TRUE(move_first_clip(1.0f));
    undo(*app);
    ASSERT_EQ(app->history.redo_stack.size(), 1u);
    mark_clean(*app);

    ASSERT_TRUE(move_first_clip(2.0f));
    EXPECT_TRUE(app->history.redo_stack.empty());
    EXPECT_EQ(app->history.undo_stack.size(), 2u);
    EXPECT_TRUE(app->dirty);
    redo(*app);  // nothing left to redo
    EXPECT_EQ(first_clip_start(), 3.0f);
}

// An edit that finds nothing to change (a slice that cut nothing) leaves
// the history and the changed flag as they were: the redo stack included.
TEST_F(UndoHistory, AnEditThatChangedNothingTakesItsEntryBack) {
    ASSERT_TRUE(move_first_clip(1.0f));
    undo(*app);
    mark_clean(*app);
    const ProjectState project = app->project;

    const bool changed =
        edit_project(*app, UndoStep::Snapshot, EngineChange::none(), [](ProjectState&) { return false; });

    EXPECT_FALSE(changed);
    EXPECT_EQ(app->project, project);
    EXPECT_TRUE(app->history.undo_stack.empty());
    EXPECT_EQ(app->history.redo_stack.size(), 1u);
    EXPECT_FALSE(app->dirty);
    EXPECT_FALSE(app->last_edit_time.has_value());
    redo(*app);
    EXPECT_EQ(first_clip_start(), 1.0f);
}

TEST_F(UndoHistory, EditsWithoutAnEntryTakeNone) {
    ASSERT_TRUE(edit_project(*app, EngineChange::none(), [](ProjectState& edited) {
        edited.name = "Plain";
        return true;
    }));
    EXPECT_TRUE(app->history.undo_stack.empty());
    EXPECT_TRUE(app->dirty);
}

TEST_F(UndoHistory, AtTheLimitTheOldestEntryGoes) {
    for (std::size_t i = 0; i < EditHistory::kUndoLimit; ++i) {
        app->history.undo_stack.push_back(UndoSnapshot{.project_name = "entry " + std::to_string(i)});
    }
    app->project.name = "newest";
    push_undo_snapshot(*app);
    ASSERT_EQ(app->history.undo_stack.size(), EditHistory::kUndoLimit);
    EXPECT_EQ(app->history.undo_stack.front().project_name, "entry 1");
    EXPECT_EQ(app->history.undo_stack.back().project_name, "newest");

    // Undo moves entries over without a limit of their own; the next edit
    // trims the full stack again by one.
    undo(*app);
    redo(*app);
    EXPECT_EQ(app->history.undo_stack.size(), EditHistory::kUndoLimit);
    EXPECT_TRUE(move_first_clip(1.0f));
    EXPECT_EQ(app->history.undo_stack.size(), EditHistory::kUndoLimit);
    EXPECT_EQ(app->history.undo_stack.front().project_name, "entry 2");
}

// A track added after the last entry has no entry of its own: undo takes it
// away with the rest, and its handles leave the engine.
TEST_F(UndoHistory, UndoPastAnAddedTrackRetiresItsHandles) {
    ASSERT_TRUE(move_first_clip(1.0f));
    const std::vector<std::uint64_t> keys = runtime_keys();
    app->project.tracks.push_back(Track{.name = "Added"});
    TrackRuntime added = new_track_runtime(app->project.tracks.back());
    added.instrument = SharedPluginInstance(std::make_unique<testing::NullPlugin>());
    app->track_runtimes.push_back(std::move(added));
    const std::size_t retired = app->retired_plugins.size();

    undo(*app);

    EXPECT_EQ(app->project.tracks.size(), 6u);
    EXPECT_EQ(runtime_keys(), keys);
    EXPECT_EQ(app->retired_plugins.size(), retired + 1);
    redo(*app);  // the track comes back, with new handles under its old key
    ASSERT_EQ(app->project.tracks.size(), 7u);
    EXPECT_EQ(app->project.tracks.back().name, "Added");
    EXPECT_EQ(app->track_runtimes.size(), 7u);
    EXPECT_FALSE(app->track_runtimes.back().instrument.has_value());
}

// Undoing a move gives every track its own handles: the runtimes move back
// with their tracks, and so do the notes each handle plays.
TEST_F(UndoHistory, UndoOfAMoveMovesTheHandlesBack) {
    const std::vector<std::uint64_t> keys = runtime_keys();
    const std::vector<Track> tracks = app->project.tracks;
    move_track_without_command(0, 3);
    ASSERT_NE(runtime_keys(), keys);

    undo(*app);
    EXPECT_EQ(app->project.tracks, tracks);
    EXPECT_EQ(runtime_keys(), keys);
    EXPECT_EQ(*app->track_runtimes[0].state->notes.get(), tracks[0].midi_notes);

    redo(*app);
    EXPECT_EQ(app->project.tracks[3], tracks[0]);
    EXPECT_EQ(app->track_runtimes[3].key, keys[0]);
}

// The editor window shows the plug-in of the track at its index: it closes
// when a restore puts another track there, and stays open otherwise.
TEST_F(UndoHistory, TheEditorClosesWhenAnotherTrackTakesItsPlace) {
    struct Case {
        std::size_t editor_track;
        bool stays_open;
    };
    for (const Case c : {Case{5, true}, Case{0, false}, Case{3, false}}) {
        move_track_without_command(0, 3);
        testing::open_stand_in_editor(*app, PluginEditorTarget::instrument(c.editor_track));
        app->plugin_editors.plugin_ui_open = true;

        undo(*app);

        EXPECT_EQ(app->plugin_editors.plugin_editor_window != nullptr, c.stays_open) << c.editor_track;
        EXPECT_EQ(app->plugin_editors.plugin_ui_open, c.stays_open) << c.editor_track;
    }
}

// The history holds a large part once, however many entries were taken
// while it stayed the same.
TEST_F(UndoHistory, EntriesShareWhatTheEditsLeftAlone) {
    app->project.tracks[5].plugin_state_component = std::vector<std::uint8_t>(1 << 20, 1);
    app->project.performance_clip_settings[app->project.tracks[1].clips[0].id].auto_follow = true;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(move_first_clip(1.0f));
    undo(*app);
    undo(*app);
    ASSERT_TRUE(move_first_clip(1.0f));

    std::set<const void*> blobs;
    std::set<const void*> untouched_first_track_parts;
    std::set<const void*> launch_settings;
    for (const UndoSnapshot& entry : app->history.undo_stack) {
        blobs.insert(entry.tracks[5].plugin_state_component.get());
        untouched_first_track_parts.insert(entry.tracks[0].settings.get());
        launch_settings.insert(entry.performance_clip_settings.get());
    }
    EXPECT_EQ(blobs.size(), 1u);
    EXPECT_EQ(untouched_first_track_parts.size(), 1u);
    EXPECT_EQ(launch_settings.size(), 1u);
    EXPECT_EQ(app->history.undo_stack.size(), 19u);
}

TEST_F(UndoHistory, ClearingTheHistoryDropsEverySharedPart) {
    ASSERT_TRUE(move_first_clip(1.0f));
    clear_undo_history(*app);
    EXPECT_TRUE(app->history.undo_stack.empty());
    EXPECT_TRUE(app->history.undo_share_base.empty());
    EXPECT_FALSE(app->history.undo_share_launch_settings);
}

}  // namespace
}  // namespace velmora
