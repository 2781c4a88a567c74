// What the arranger's menus and automation-lane rows do to the project:
// the track menu's actions, the clip menu's clone and delete, the loop
// menu's points, and automation points written on a lane row.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/arranger/loop_points.h"
#include "arranger/clip_commands_fixture.h"
#include "app/arranger/arranger_menu_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

using testing::audio;
using testing::midi;
using testing::note;
using testing::track_of;

// ---- loop menu ----

struct LoopCase {
    const char* name;
    LoopMenuItem item;
    // An empty optional is a point that is not set, so a loop can have both points, one or
    // neither.
    LoopPoints before;
    // The beat the menu item is applied at.
    float beat;
    LoopPoints after;
};

TEST(LoopMenu, ChoicesMoveThePointsAsTheMenuSays) {
    // MovePointHere moves the nearer point but keeps the two a quarter beat apart. With 4 and 4.1,
    // beat 4.04 is nearer the start, which is capped at 4.1 - 0.25 = 3.85. With 4 and 4.2, beat
    // 4.15 is nearer the end, which is raised to 4.25. SetStart keeps no such gap: a start at 10
    // past an end at 8 leaves both at 10.
    const std::vector<LoopCase> cases = {
        {"end before a lone start swaps them", LoopMenuItem::SetEnd, {8.0f, {}}, 2.0f, {2.0f, 8.0f}},
        {"end after the start", LoopMenuItem::SetEnd, {2.0f, 4.0f}, 6.0f, {2.0f, 6.0f}},
        {"start past the end pulls the end", LoopMenuItem::SetStart, {4.0f, 8.0f}, 10.0f, {10.0f, 10.0f}},
        {"start inside the loop", LoopMenuItem::SetStart, {4.0f, 8.0f}, 6.0f, {6.0f, 8.0f}},
        {"start with no loop", LoopMenuItem::SetStart, {}, 3.0f, {3.0f, {}}},
        {"nearer the start moves it", LoopMenuItem::MovePointHere, {4.0f, 8.0f}, 5.0f, {5.0f, 8.0f}},
        {"a tie moves the start", LoopMenuItem::MovePointHere, {4.0f, 8.0f}, 6.0f, {6.0f, 8.0f}},
        {"nearer the end moves it", LoopMenuItem::MovePointHere, {4.0f, 8.0f}, 7.9f, {4.0f, 7.9f}},
        {"on the end it stays", LoopMenuItem::MovePointHere, {4.0f, 8.0f}, 8.0f, {4.0f, 8.0f}},
        {"start kept a quarter before the end", LoopMenuItem::MovePointHere, {4.0f, 4.1f}, 4.04f, {3.85f, 4.1f}},
        {"nearer the end, past the middle", LoopMenuItem::MovePointHere, {4.0f, 8.0f}, 6.1f, {4.0f, 6.1f}},
        {"end pushed past the start", LoopMenuItem::MovePointHere, {4.0f, 4.2f}, 4.15f, {4.0f, 4.25f}},
        {"no loop makes a bar", LoopMenuItem::MovePointHere, {}, 3.0f, {3.0f, 7.0f}},
        {"only an end, near zero", LoopMenuItem::MovePointHere, {{}, 6.0f}, 0.1f, {{}, 0.25f}},
        {"only a start", LoopMenuItem::MovePointHere, {2.0f, {}}, 9.0f, {9.0f, {}}},
        {"clear", LoopMenuItem::Clear, {4.0f, 8.0f}, 1.0f, {}},
    };
    for (const LoopCase& c : cases) {
        const LoopPoints got = apply_loop_menu_item(c.item, c.before, c.beat);
        // Presence is asserted before any value is read. A mismatch leaves the test here, so the
        // dereferences of the expected points below cannot hit an empty optional.
        ASSERT_EQ(got.start.has_value(), c.after.start.has_value()) << c.name;
        ASSERT_EQ(got.end.has_value(), c.after.end.has_value()) << c.name;
        if (got.start) {
            EXPECT_FLOAT_EQ(*got.start, *c.after.start) << c.name;
        }
        if (got.end) {
            EXPECT_FLOAT_EQ(*got.end, *c.after.end) << c.name;
        }
    }
}

class ArrangerMenus : public testing::ClipCommandsTest {
protected:
    // Tracks A, B, C, D, each with one MIDI clip (ids 1..4).
    void use_four_tracks() {
        std::vector<Track> tracks;
        // Each clip holds one note, and its id is the track's index plus one, so a clip can be
        // traced to the track it started on.
        for (std::uint64_t i = 0; i < 4; ++i) tracks.push_back(track_of({midi(i + 1, 0.0f, 4.0f, {note(0.0f, 1.0f)})}, i));
        use_tracks(tracks);
        // One-letter names let a test compare the whole track order as a single string.
        for (std::size_t t = 0; t < 4; ++t) app.project.tracks[t].name = std::string(1, static_cast<char>('A' + t));
    }
    std::string names() const {
        std::string all;
        for (const Track& track : app.project.tracks) all += track.name;
        return all;
    }
    // One character per track in list order, so "-S--" means only the second track is soloed.
    std::string soloed() const {
        std::string all;
        for (const Track& track : app.project.tracks) all += track.solo ? "S" : "-";
        return all;
    }
};

TEST_F(ArrangerMenus, LoopMenuSetsThePointsWithoutMarkingTheProject) {
    use_four_tracks();
    // With no loop set, this makes a four-beat one from 3 to 7. The points live in the app's live
    // state, so neither this nor clearing them marks the project changed.
    choose_loop_menu_item(app, LoopMenuItem::MovePointHere, 3.0f);
    EXPECT_EQ(app.live.loop_start_beat, std::optional<float>(3.0f));
    EXPECT_EQ(app.live.loop_end_beat, std::optional<float>(7.0f));
    choose_loop_menu_item(app, LoopMenuItem::Clear, 0.0f);
    EXPECT_FALSE(app.live.loop_start_beat || app.live.loop_end_beat);
    EXPECT_FALSE(app.dirty);
    EXPECT_TRUE(app.history.undo_stack.empty());
}

// ---- track menu ----

TEST_F(ArrangerMenus, TrackMenuMovesStayInsideTheList) {
    struct Case {
        TrackMenuItem item;
        std::size_t track;
        const char* order;
        std::size_t undo_entries;
    };
    // Moving C up and moving B down are the same swap. The first track cannot go up, the last
    // cannot go down, and index 9 names no track; these leave the order alone and must not add an
    // undo entry.
    const std::vector<Case> cases = {
        {TrackMenuItem::MoveUp, 2, "ACBD", 1},
        {TrackMenuItem::MoveDown, 1, "ACBD", 1},
        {TrackMenuItem::MoveUp, 0, "ABCD", 0},
        {TrackMenuItem::MoveDown, 3, "ABCD", 0},
        {TrackMenuItem::MoveDown, 9, "ABCD", 0},
    };
    for (const Case& c : cases) {
        // The tracks are rebuilt and the undo stack emptied for each case, so the order and the
        // entry count come from that one action.
        use_four_tracks();
        app.history.undo_stack.clear();
        carry_out_track_menu_action(app, {c.item, c.track});
        EXPECT_EQ(names(), c.order) << static_cast<int>(c.item) << " on " << c.track;
        EXPECT_EQ(app.history.undo_stack.size(), c.undo_entries) << static_cast<int>(c.item) << " on " << c.track;
    }
}

TEST_F(ArrangerMenus, TrackMenuCopiesAndDeletesTheMenuTrackNotTheSelectedOne) {
    struct Case {
        TrackMenuItem item;
        std::size_t clips_on_copy;
        std::size_t tracks_after;
    };
    for (const Case c : {Case{TrackMenuItem::CloneTrack, 0, 5}, Case{TrackMenuItem::DuplicateTrack, 1, 5},
                         Case{TrackMenuItem::DeleteTrack, 0, 3}}) {
        use_four_tracks();
        // The selection is on A while the menu acts on C, so an action that used the selection
        // would change the wrong track and fail the checks.
        app.selected_track = 0;
        carry_out_track_menu_action(app, {c.item, 2});
        ASSERT_EQ(app.project.tracks.size(), c.tracks_after);
        if (c.item == TrackMenuItem::DeleteTrack) {
            EXPECT_EQ(names(), "ABD");
        } else {
            EXPECT_EQ(app.project.tracks[2].name, "C");
            // The copy sits directly after its original, at index 3. CloneTrack leaves it without
            // clips; DuplicateTrack brings the clip along.
            EXPECT_EQ(app.project.tracks[3].clips.size(), c.clips_on_copy);
        }
        EXPECT_TRUE(app.dirty);
    }
}

TEST_F(ArrangerMenus, SoloIsExclusiveAndSoloAndMuteMarkTheProjectAndReachTheEngine) {
    use_four_tracks();
    // Two solos are set directly on the project, a state the menu's exclusive toggle would not
    // produce, to show that soloing a third track clears them both.
    app.project.tracks[0].solo = true;
    app.project.tracks[3].solo = true;
    mark_clean(app);

    carry_out_track_menu_action(app, {TrackMenuItem::ToggleSolo, 1});
    EXPECT_EQ(soloed(), "-S--");
    EXPECT_TRUE(app.dirty);
    // Toggling the soloed track again leaves no solo at all; the earlier solos on tracks 0 and 3
    // do not come back.
    carry_out_track_menu_action(app, {TrackMenuItem::ToggleSolo, 1});
    EXPECT_EQ(soloed(), "----");

    // Cleaned again so that the mute alone has to set the dirty flag.
    mark_clean(app);
    carry_out_track_menu_action(app, {TrackMenuItem::ToggleMute, 2});
    EXPECT_TRUE(app.project.tracks[2].muted);
    EXPECT_TRUE(app.dirty);
    // Read from the engine's side, so this fails if the action changes the project without passing
    // the mix on. The size is asserted before indexing.
    const std::vector<TrackMixSettings> mix = app.engine->track_mix_settings.get();
    ASSERT_EQ(mix.size(), 4u);
    EXPECT_TRUE(mix[2].muted);
    EXPECT_FALSE(mix[1].solo);
    // Neither takes an undo entry.
    EXPECT_TRUE(app.history.undo_stack.empty());
}

// ---- clip menu ----

TEST_F(ArrangerMenus, CloneClonesTheSelectionOnlyWhenItHoldsTheClip) {
    use_tracks({track_of({midi(1, 0.0f, 2.0f), midi(2, 4.0f, 2.0f), midi(3, 8.0f, 2.0f)})});
    app.selected_clips = {1, 2};

    // Clip 3 is not in the selection, so it alone is cloned and the count goes from 3 to 4, not 5.
    clone_clips_from_menu(app, 3);
    EXPECT_EQ(clip_ids(0).size(), 4u);
    undo(app);

    // The selection is set again so the second half does not depend on what the clone and undo
    // left selected.
    app.selected_clips = {1, 2};
    clone_clips_from_menu(app, 2);
    EXPECT_EQ(clip_ids(0).size(), 5u);
    // The first clone's entry was undone, so this one entry covers both clips cloned together.
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
}

TEST_F(ArrangerMenus, ChoicesRecordedInAFrameAreEachCarriedOutOnce) {
    Clip linked_a = midi(1, 0.0f, 2.0f);
    Clip linked_b = midi(2, 4.0f, 2.0f);
    linked_a.link_id = linked_b.link_id = 77;
    use_tracks({track_of({linked_a, linked_b, midi(3, 8.0f, 2.0f)})});

    // Empty records are the case of a frame in which no menu item was chosen.
    carry_out_menu_choices(app, ArrangerInputRecords{});
    EXPECT_EQ(clip_ids(0).size(), 3u);
    EXPECT_FALSE(app.live.loop_start_beat);
    EXPECT_TRUE(app.history.undo_stack.empty()) << "nothing recorded, nothing done";

    ArrangerInputRecords records;
    // The choice carries the item, the track index and the clip id. A loop choice is recorded
    // beside it to show that both are carried out from the same records.
    records.clip_menu_choice = ClipMenuChoice{ClipMenuItem::Clone, 0, 3};
    records.loop_menu_choice = LoopMenuChoice{LoopMenuItem::MovePointHere, 3.0f};
    carry_out_menu_choices(app, records);
    EXPECT_EQ(clip_ids(0).size(), 4u) << "cloned once";
    EXPECT_EQ(app.live.loop_start_beat, std::optional<float>(3.0f));
    EXPECT_EQ(app.live.loop_end_beat, std::optional<float>(7.0f));

    // Resetting drops the earlier clone and loop choices, which would otherwise be carried out
    // again.
    records = {};
    records.clip_menu_choice = ClipMenuChoice{ClipMenuItem::MakeUnique, 0, 2};
    carry_out_menu_choices(app, records);
    // Making clip 2 unique removes its link id.
    EXPECT_FALSE(clip_with(2)->link_id);
    EXPECT_EQ(app.live.loop_start_beat, std::optional<float>(3.0f)) << "no loop choice, loop kept";
}

TEST_F(ArrangerMenus, DeleteIsOneUndoStepAndCleansTheSelection) {
    use_tracks({track_of({midi(1, 0.0f, 2.0f, {note(0.0f, 1.0f)}), audio(2, 4.0f, 2.0f)})});
    app.selected_clips = {1, 2};
    app.selected_clip = 1;

    // Both clips are selected, yet only the menu's clip goes. Unlike cloning, deleting does not
    // extend to the rest of the selection.
    delete_clip_from_menu(app, 1);
    EXPECT_EQ(clip_ids(0), std::vector<std::uint64_t>({2}));
    EXPECT_EQ(app.selected_clips, std::set<std::uint64_t>({2}));
    // The single selected clip is kept apart from the set, so both must forget the deleted id.
    EXPECT_FALSE(app.selected_clip.has_value());
    // The remaining clip is audio, so no notes may be left in the engine.
    EXPECT_TRUE(engine_notes(0).empty());
    ASSERT_EQ(app.history.undo_stack.size(), 1u);

    undo(app);
    EXPECT_EQ(clip_ids(0), std::vector<std::uint64_t>({1, 2}));
    // Undo has to sync the engine as well as the project, or the restored clip would stay silent.
    EXPECT_EQ(engine_notes(0).size(), 1u);

    // A clip that is gone already: no entry, the selection still cleaned.
    app.history.undo_stack.clear();
    app.selected_clips = {7};
    delete_clip_from_menu(app, 7);
    EXPECT_TRUE(app.history.undo_stack.empty());
    EXPECT_TRUE(app.selected_clips.empty());
}

// ---- automation-lane rows ----

class LanePoints : public ArrangerMenus {
protected:
    // The lanes are written straight into the project, so they must be synced before a test
    // compares the engine with it. Marking clean comes last, so a dirty flag seen later stems from
    // the writes under test.
    void SetUp() override {
        use_four_tracks();
        AutomationLane lane;
        lane.name = "Cutoff";
        lane.param_id = 7;
        // Both lanes share a name and parameter id, so a write can only reach the right one by its
        // index.
        app.project.tracks[1].automation_lanes = {lane, lane};
        sync_tracks_to_engine(app);
        mark_clean(app);
    }
    std::vector<AutomationPoint> points(std::size_t lane) const {
        return app.project.tracks[1].automation_lanes[lane].points;
    }
    // Returns a copy of the lanes the engine holds for comparison with the project's.
    std::vector<AutomationLane> engine_lanes() { return *app.track_runtimes.at(1).state->automation_lanes.get(); }
};

TEST_F(LanePoints, PointsNearAnotherReplaceItOthersJoinInBeatOrder) {
    // Each write is track, lane, beat and value. Beat 2 arrives after 4 but is placed before it.
    // The write at 4.1 takes over the point at 4 with its own beat and value, while 2.15 is 0.15
    // away from 2 and is inserted between them.
    const std::vector<AutomationPointWrite> writes = {
        {1, 1, 4.0f, 0.5f},
        {1, 1, 2.0f, 0.2f},
        {1, 1, 4.1f, 0.9f},   // within 0.1 of 4: replaces it
        {1, 1, 2.15f, 0.3f},  // more than 0.1 from 2: a point of its own
        {1, 0, 1.0f, 1.0f},
    };
    apply_automation_point_writes(app, writes);

    const std::vector<AutomationPoint> want = {{2.0f, 0.2f}, {2.15f, 0.3f}, {4.1f, 0.9f}};
    EXPECT_EQ(points(1), want);
    EXPECT_EQ(points(0), std::vector<AutomationPoint>({{1.0f, 1.0f}}));
    // Compares both lanes at once, so the points must have reached the engine as well as the
    // project.
    EXPECT_EQ(engine_lanes(), app.project.tracks[1].automation_lanes);
    // Saved with the project: marked changed. A drag writes a point per
    // frame, so no undo entries.
    EXPECT_TRUE(app.dirty);
    EXPECT_TRUE(app.history.undo_stack.empty());
}

TEST_F(LanePoints, PointsOfMissingTracksOrLanesAreDropped) {
    // Track 1 has lanes 0 and 1 only, and there are four tracks, so the first write misses by lane
    // and the second by track. Dropped writes must not mark the project changed.
    apply_automation_point_writes(app, std::vector<AutomationPointWrite>{{1, 2, 1.0f, 0.5f}, {9, 0, 1.0f, 0.5f}});
    EXPECT_TRUE(points(0).empty());
    EXPECT_TRUE(points(1).empty());
    EXPECT_FALSE(app.dirty);
}

TEST(LanePointAt, BeatUnderThePointerAndHeightInTheCell) {
    // The cell is 52 points high, from 100 at the top to 152 at the bottom, and beat 0 lies at its
    // left edge.
    const CanvasRect cell{160.0f, 100.0f, 900.0f, 152.0f};
    struct Case {
        CanvasPoint at;
        float beat;
        float value;
    };
    // The beat is (x - 160) / 22, held at 0 on the left, so 204 gives 2. The value runs from 1 at
    // the top to 0 at the bottom: 126 is 26 of 52 points down, giving 0.5. Pointers above or below
    // the cell are held at 1 and 0.
    const std::vector<Case> cases = {
        {{204.0f, 126.0f}, 2.0f, 0.5f},  // the vertical middle
        {{100.0f, 100.0f}, 0.0f, 1.0f},  // left of beat 0, at the top
        {{182.0f, 170.0f}, 1.0f, 0.0f},  // below the cell
        {{182.0f, 60.0f}, 1.0f, 1.0f},   // above it
    };
    for (const Case& c : cases) {
        const AutomationPointWrite got = lane_point_at(3, 1, c.at, 160.0f, 22.0f, cell);
        EXPECT_EQ(got.track, 3u);
        EXPECT_EQ(got.lane, 1u);
        EXPECT_FLOAT_EQ(got.beat, c.beat);
        EXPECT_FLOAT_EQ(got.value, c.value);
    }
    // A cell of zero height would make the value 0 / 0, which is NaN; it must come out as 0.
    EXPECT_FLOAT_EQ(lane_point_at(0, 0, {200.0f, 120.0f}, 160.0f, 22.0f, {160.0f, 120.0f, 900.0f, 120.0f}).value, 0.0f);
}

}  // namespace
}  // namespace velmora
