// Clip drags on a real application: moves across tracks, resizes, Shift
// copies, group moves, one undo entry per drag, and the engine's notes and
// audio schedule in step afterwards. Also the frame's records and the two
// canvas tools that edit (Slice, Draw MIDI).

#include <gtest/gtest.h>

#include <vector>

#include "app/arranger/arranger_tools.h"
#include "clip_commands_fixture.h"
#include "app/arranger/arranger_tool_commands.h"
#include "app/arranger/clip_drag_commands.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/arranger/track_list_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

using testing::audio;
using testing::midi;
using testing::note;
using testing::spans;
using testing::track_of;

// Plays pointer gestures against the arranger frame by frame and checks project, undo history and
// engine after them. A drag begins as a record that is applied to the application, lives in the
// arranger view's clip_drag while frames with the button held move the clip, and ends with the
// release frame. Beats and rows are turned into canvas points by the helpers below, and the layout
// turns them back, so both must use the same scale. The later tests skip the pointer and hand
// finished click records, slices and drawn clips straight to their commands.
constexpr CanvasRect kCanvas{0.0f, 0.0f, 1168.0f, 600.0f};
// Beat 0 lies at x 160 and beat 1 at 182. Negative beats are allowed and give points left of the
// origin: -3 gives 94.
float x_of(float beat) { return 160.0f + beat * 22.0f; }
// The vertical middle of a row: 50 for row 0 and 102 for row 1. A row number past the last track
// gives a point below the rows.
float y_of_row(std::size_t row) { return 24.0f + 52.0f * static_cast<float>(row) + 26.0f; }

// Holds the layout that the gesture helpers share. Beginning a drag lays out anew, but holding and
// releasing use the stored rows and frame, so a test that changes the tracks during a drag has to
// call lay_out before the next frame.
class ClipDrags : public testing::ClipCommandsTest {
protected:
    // Snapping is off from the start because begin keeps whatever snap value it finds.
    ClipDrags() { app.arranger_view.arranger_snap = 0.0f; }

    // Both are empty until the first lay_out and describe the tracks as they were at the latest
    // one.
    ArrangerRows rows;
    ArrangerFrame frame;

    // 22 points per beat from x 160; snapping off unless asked.
    void lay_out(float snap = 0.0f) {
        app.arranger_view.arranger_snap = snap;
        rows = build_arranger_rows(app.project.tracks, app.expanded_tracks);
        frame = layout_arranger_frame(app.arranger_view, {kCanvas, rows.rows.size(), 200.0f, 0.0f, 0.0f});
    }

    // Takes the way of a real frame: the drag start is put into the frame's records, and only
    // applying those makes it the running drag. The grab offset comes from the distance between
    // the pointer's beat and the clip.
    void begin(ClipDragMode mode, float beat, std::uint64_t clip, std::size_t track, bool shift = false) {
        // The current snap is passed on because the default argument would switch a test's
        // snapping off again.
        lay_out(app.arranger_view.arranger_snap);
        ArrangerFrameRecords records;
        records.drag_start = begin_clip_drag(app, mode, CanvasPoint{x_of(beat), y_of_row(track)}, clip, track,
                                             frame.origin_x, frame.pixels_per_beat, shift);
        ASSERT_TRUE(records.drag_start);
        apply_arranger_records(app, records);
    }
    // One frame with the button down. The first flag says the button is held, the last that it was
    // let go in this frame.
    void hold_at(float beat, std::size_t row) {
        update_clip_drag(app, {true, CanvasPoint{x_of(beat), y_of_row(row)}, false}, frame, rows);
    }
    // The frame in which the button goes up. It still carries a pointer position, and the drag is
    // over after it.
    void release_at(float beat, std::size_t row) {
        update_clip_drag(app, {false, CanvasPoint{x_of(beat), y_of_row(row)}, true}, frame, rows);
    }
    // Start and length in beats of the notes the engine plays, which shows whether an edit got
    // past the project.
    std::vector<std::pair<float, float>> engine_spans(std::size_t track) { return spans(engine_notes(track)); }
};

TEST_F(ClipDrags, MovingAMidiClipToAnotherTrackTakesItsNotesAlong) {
    use_tracks({track_of({midi(1, 0, 4, {note(0, 1), note(2, 1)})}), track_of({midi(2, 8, 4, {note(8, 1)})})});
    const std::size_t undo_before = app.history.undo_stack.size();

    begin(ClipDragMode::Move, 1.0f, 1, 0);  // grabbed one beat into the clip
    ASSERT_TRUE(app.arranger_view.clip_drag);
    EXPECT_EQ(app.selected_clip, 1u);
    hold_at(3.0f, 1);
    hold_at(5.0f, 1);
    release_at(5.0f, 1);

    EXPECT_FALSE(app.arranger_view.clip_drag);
    ASSERT_NE(clip_with(1), nullptr);
    // A clip that changes track is appended, so it stands behind clip 2 although it starts
    // earlier. The list is not sorted by time.
    EXPECT_EQ(clip_ids(1), (std::vector<std::uint64_t>{2, 1}));
    // The pointer at beat 5 less the grab offset of 1 gives 4. Notes are stored in beats of the
    // project, not of the clip, so those at 0 and 2 have to move along to 4 and 6.
    EXPECT_FLOAT_EQ(clip_with(1)->start_beats, 4.0f);
    EXPECT_EQ(spans(clip_with(1)->midi_notes), (std::vector<std::pair<float, float>>{{4, 1}, {6, 1}}));
    EXPECT_TRUE(engine_notes(0).empty());
    EXPECT_EQ(engine_spans(1), (std::vector<std::pair<float, float>>{{4, 1}, {6, 1}, {8, 1}}));
    // Three frames of movement, one undo entry; undo brings it all back.
    EXPECT_EQ(app.history.undo_stack.size(), undo_before + 1);
    EXPECT_TRUE(app.dirty);
    undo(app);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1}));
    // Undo has to reach the engine as well, or it would go on playing the notes on the second
    // track.
    EXPECT_EQ(engine_spans(0), (std::vector<std::pair<float, float>>{{0, 1}, {2, 1}}));
}

// The pointer rests or moves along a row for many frames: the clip changes
// track once when the pointer reaches another row and otherwise keeps its
// place among its track's clips.
TEST_F(ClipDrags, AClipMovesToAnotherTrackOnceAndKeepsItsPlaceWhileItStays) {
    use_tracks({track_of({audio(1, 0, 4, "/music/a.wav"), audio(3, 8, 4, "/music/c.wav")}),
                track_of({audio(2, 8, 4, "/music/b.wav"), audio(4, 16, 4, "/music/d.wav")})});

    begin(ClipDragMode::Move, 1.0f, 1, 0);
    // The pointer is still where it grabbed the clip, a frame that must not take the clip out and
    // append it behind clip 3.
    hold_at(1.0f, 0);
    hold_at(2.0f, 0);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_FLOAT_EQ(clip_with(1)->start_beats, 1.0f);

    hold_at(2.0f, 1);
    EXPECT_EQ(clip_ids(1), (std::vector<std::uint64_t>{2, 4, 1}));
    // Moving back along the same row changes the start from 1 to 0 but must not append the clip
    // again.
    hold_at(1.0f, 1);
    hold_at(1.0f, 1);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(clip_ids(1), (std::vector<std::uint64_t>{2, 4, 1}));
    EXPECT_FLOAT_EQ(clip_with(1)->start_beats, 0.0f);

    // A save between frames: resting frames find nothing new to save.
    mark_clean(app);
    hold_at(1.0f, 1);
    EXPECT_FALSE(app.dirty);
    // The release at the resting place ends the drag without counting as a change either.
    release_at(1.0f, 1);
    EXPECT_EQ(clip_ids(1), (std::vector<std::uint64_t>{2, 4, 1}));
    EXPECT_FALSE(app.dirty);
}

TEST_F(ClipDrags, MovesLandOnThePointerOrTheGridNeverBeforeZeroAndBelowTheRowsOnTheFirstTrack) {
    struct Case {
        const char* what;
        float snap;
        float pointer_beat;
        std::size_t row;
        float start;
        std::size_t track;
    };
    // The clip starts at 2 and is grabbed at 3, so the offset is 1 in each case. The start is
    // snapped, not the pointer: 6.3 less 1 is 5.3, and the nearest multiple of 4 is 4, whereas
    // snapping 6.3 to 8 first would give 7. In the third case 0.2 less 1 is -0.8, which is held at
    // 0. Row 7 lies below the two tracks.
    const Case cases[] = {
        {"unsnapped: the pointer less the grab offset", 0.0f, 6.3f, 0, 5.3f, 0},
        {"snapped to the grid's 4 beats", 1.0f, 6.3f, 0, 4.0f, 0},
        {"never before beat 0", 1.0f, 0.2f, 0, 0.0f, 0},
        {"to the second track", 0.0f, 2.0f, 1, 1.0f, 1},
        {"below the last row: the first track", 0.0f, 2.0f, 7, 1.0f, 0},
    };
    for (const Case& c : cases) {
        use_tracks({track_of({audio(1, 2, 4, "/music/a.wav")}), track_of({})});
        // Set before the drag begins, since begin lays out the frame with this value.
        app.arranger_view.arranger_snap = c.snap;
        begin(ClipDragMode::Move, 3.0f, 1, 0);
        hold_at(c.pointer_beat, c.row);
        release_at(c.pointer_beat, c.row);
        ASSERT_NE(clip_with(1), nullptr) << c.what;
        EXPECT_NEAR(clip_with(1)->start_beats, c.start, 1e-4f) << c.what;
        EXPECT_EQ(clip_ids(c.track), (std::vector<std::uint64_t>{1})) << c.what;
    }
}

TEST_F(ClipDrags, ResizingKeepsAQuarterBeatAndTheOtherEdge) {
    struct Case {
        const char* what;
        ClipDragMode mode;
        float snap;
        float pointer_beat;
        float start;
        float length;
    };
    // The clip covers beats 4 to 8. Moving the start keeps the end at 8, so it can go no further
    // than 7.75; moving the end keeps the start at 4. Snapping takes the nearest grid line: 5.5
    // goes down to 4, while 10.5 goes up to 12 and makes the length 8.
    const Case cases[] = {
        {"start later", ClipDragMode::ResizeStart, 0.0f, 5.5f, 5.5f, 2.5f},
        {"start past the end", ClipDragMode::ResizeStart, 0.0f, 12.0f, 7.75f, 0.25f},
        {"start before zero", ClipDragMode::ResizeStart, 0.0f, -3.0f, 0.0f, 8.0f},
        {"start snapped", ClipDragMode::ResizeStart, 1.0f, 5.5f, 4.0f, 4.0f},
        {"end later", ClipDragMode::ResizeEnd, 0.0f, 10.5f, 4.0f, 6.5f},
        {"end before the start", ClipDragMode::ResizeEnd, 0.0f, 1.0f, 4.0f, 0.25f},
        {"end snapped", ClipDragMode::ResizeEnd, 1.0f, 10.5f, 4.0f, 8.0f},
    };
    for (const Case& c : cases) {
        use_tracks({track_of({audio(1, 4, 4, "/music/a.wav")})});
        app.arranger_view.arranger_snap = c.snap;
        // The grab is exactly on the edge that moves, so no grab offset enters the expected
        // numbers.
        begin(c.mode, c.mode == ClipDragMode::ResizeStart ? 4.0f : 8.0f, 1, 0);
        hold_at(c.pointer_beat, 0);
        release_at(c.pointer_beat, 0);
        EXPECT_NEAR(clip_with(1)->start_beats, c.start, 1e-4f) << c.what;
        EXPECT_NEAR(clip_with(1)->length_beats, c.length, 1e-4f) << c.what;
    }
}

TEST_F(ClipDrags, LengtheningAMidiClipRepeatsItsNotesAndShorteningCutsThemAtRelease) {
    Clip clip = midi(1, 0, 4, {note(0, 1), note(3, 1)});
    // Without a stored source length the drag has to record the 4 beats the clip had before it
    // grew. That is the period in which the notes repeat, so the one at 3 comes again at 7.
    clip.midi_source_beats.reset();
    use_tracks({track_of({clip})});

    begin(ClipDragMode::ResizeEnd, 4.0f, 1, 0);
    hold_at(8.0f, 0);
    EXPECT_EQ(clip_with(1)->midi_source_beats, 4.0f);
    EXPECT_FLOAT_EQ(clip_with(1)->length_beats, 8.0f);
    // The engine plays the 4 beats twice while the drag still runs.
    EXPECT_EQ(engine_spans(0), (std::vector<std::pair<float, float>>{{0, 1}, {3, 1}, {4, 1}, {7, 1}}));
    release_at(8.0f, 0);

    // The tracks take a copy of the clip, so the second half starts from the same unresized clip.
    use_tracks({track_of({clip})});
    begin(ClipDragMode::ResizeEnd, 4.0f, 1, 0);
    hold_at(2.0f, 0);
    EXPECT_EQ(clip_with(1)->midi_notes.size(), 2u);  // cut only when the drag ends
    release_at(2.0f, 0);
    // The note at 3 lies past the new end at 2 and goes; the one from 0 to 1 fits and stays whole.
    EXPECT_EQ(spans(clip_with(1)->midi_notes), (std::vector<std::pair<float, float>>{{0, 1}}));
    EXPECT_EQ(engine_spans(0), (std::vector<std::pair<float, float>>{{0, 1}}));
}

TEST_F(ClipDrags, AGroupMoveShiftsEachMembersNotesByItsOwnMove) {
    // Copies of A (1..3, a note half a beat in) and B (5..9) move left by 3:
    // A's copy stops at 0 after moving 1 beat, so its note moves 1 beat, not 3.
    use_tracks({track_of({midi(1, 1, 2, {note(1.5f, 0.5f)})}), track_of({midi(2, 5, 4, {note(5, 1)})})});
    app.selected_clips = {1, 2};
    const std::size_t undo_before = app.history.undo_stack.size();
    begin(ClipDragMode::Move, 6.0f, 2, 1, /*shift=*/true);
    // A copy, since the running drag is cleared on release while the ids are needed afterwards.
    const ClipDragState drag = *app.arranger_view.clip_drag;
    ASSERT_TRUE(drag.group);
    ASSERT_EQ(drag.group->size(), 2u);
    const std::uint64_t copy_a = (*drag.group)[0].clip_id;
    const std::uint64_t copy_b = (*drag.group)[1].clip_id;
    // The pointer leads the copy of the clip that was grabbed, not the original; the other members
    // follow its move.
    EXPECT_EQ(drag.clip_id, copy_b);
    EXPECT_EQ(app.selected_clips, (std::set<std::uint64_t>{copy_a, copy_b}));

    // A note that travels with its clip keeps this distance: 0.5 for A's copy and 0 for B's.
    const auto note_offset = [&](std::uint64_t id) {
        return clip_with(id)->midi_notes.at(0).start_beats - clip_with(id)->start_beats;
    };
    // B was grabbed 1 beat in, so the pointer at 3 puts its copy at 2, a move of -3. The same move
    // would take A's copy from 1 to -2, so it stops at 0.
    hold_at(3.0f, 1);
    EXPECT_FLOAT_EQ(clip_with(copy_a)->start_beats, 0.0f);
    EXPECT_FLOAT_EQ(clip_with(copy_b)->start_beats, 2.0f);
    EXPECT_FLOAT_EQ(note_offset(copy_a), 0.5f);
    EXPECT_FLOAT_EQ(note_offset(copy_b), 0.0f);
    hold_at(6.0f, 1);
    // Members move from where they are now, not from where the drag began. B's copy goes from 2
    // back to 5, a move of 3, and A's copy gets the same 3 from 0. It ends at 3 rather than at its
    // first place, 1.
    EXPECT_FLOAT_EQ(clip_with(copy_a)->start_beats, 3.0f);
    EXPECT_FLOAT_EQ(note_offset(copy_a), 0.5f);
    release_at(6.0f, 1);

    // The originals stay; members keep their tracks; the engine plays both.
    EXPECT_FLOAT_EQ(clip_with(1)->start_beats, 1.0f);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1, copy_a}));
    EXPECT_EQ(engine_spans(0), (std::vector<std::pair<float, float>>{{1.5f, 0.5f}, {3.5f, 0.5f}}));
    // Making the copies and moving them share one entry, so the single undo below removes the
    // copies altogether.
    EXPECT_EQ(app.history.undo_stack.size(), undo_before + 1);
    undo(app);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(clip_ids(1), (std::vector<std::uint64_t>{2}));
}

// A track command between two frames of a drag moves the dragged clips'
// tracks: group members stay on their own tracks, and a single clip goes on
// following the pointer from where its track went.
TEST_F(ClipDrags, ATrackMovedDuringADragKeepsItsClips) {
    use_tracks({track_of({audio(1, 0, 4, "/music/a.wav")}), track_of({audio(2, 8, 4, "/music/b.wav")}), track_of({})});
    app.selected_clips = {1, 2};
    begin(ClipDragMode::Move, 9.0f, 2, 1, /*shift=*/true);
    // Read while the drag runs, as the group is gone after the release.
    const std::uint64_t copy_a = (*app.arranger_view.clip_drag->group)[0].clip_id;
    const std::uint64_t copy_b = (*app.arranger_view.clip_drag->group)[1].clip_id;
    hold_at(10.0f, 1);
    move_track(app, 0, 2);  // the first track, copy_a's, goes last
    lay_out();
    // Row 1 is now the empty track, since the second track went up to index 0. A group follows the
    // pointer only in time, so neither copy lands there; both move one more beat, to 2 and 10.
    hold_at(11.0f, 1);
    release_at(11.0f, 1);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{2, copy_b}));
    EXPECT_EQ(clip_ids(2), (std::vector<std::uint64_t>{1, copy_a}));
    EXPECT_FLOAT_EQ(clip_with(copy_a)->start_beats, 2.0f);
    EXPECT_FLOAT_EQ(clip_with(copy_b)->start_beats, 10.0f);

    // Without Shift and outside the selected copies, clip 2 moves alone, so this time the row
    // under the pointer counts.
    begin(ClipDragMode::Move, 9.0f, 2, 0);
    hold_at(9.0f, 0);
    move_track(app, 0, 1);
    lay_out();
    // The clip's track is at index 1 by now. The drag has to find the clip there to take it to row
    // 2, where it is appended; 13 less the grab offset of 1 gives 12.
    hold_at(13.0f, 2);
    release_at(13.0f, 2);
    EXPECT_EQ(clip_ids(2), (std::vector<std::uint64_t>{1, copy_a, 2}));
    EXPECT_FLOAT_EQ(clip_with(2)->start_beats, 12.0f);
}

TEST_F(ClipDrags, ShiftDragOfOneClipMovesALinkedCopyAndUndoRemovesIt) {
    use_tracks({track_of({midi(1, 0, 4, {note(0, 1)})})});
    begin(ClipDragMode::Move, 1.0f, 1, 0, /*shift=*/true);
    const std::uint64_t copy = app.arranger_view.clip_drag->clip_id;
    EXPECT_NE(copy, 1u);
    // Copying already changes the project, so the undo entry is taken when the drag begins. The
    // flag keeps later frames from adding another.
    EXPECT_TRUE(app.arranger_view.clip_drag->snapshot_taken);
    hold_at(9.0f, 0);
    release_at(9.0f, 0);

    EXPECT_FLOAT_EQ(clip_with(1)->start_beats, 0.0f);
    EXPECT_FLOAT_EQ(clip_with(copy)->start_beats, 8.0f);
    ASSERT_TRUE(clip_with(1)->link_id);
    // The original had no link before; copying gives both clips the same one.
    EXPECT_EQ(clip_with(copy)->link_id, clip_with(1)->link_id);
    EXPECT_EQ(engine_spans(0), (std::vector<std::pair<float, float>>{{0, 1}, {8, 1}}));
    undo(app);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1}));
    EXPECT_FLOAT_EQ(clip_with(1)->start_beats, 0.0f);
}

TEST_F(ClipDrags, GAloneSelectsWithoutAnUndoEntryOrAMove) {
    use_tracks({track_of({midi(1, 2, 4)})});
    mark_clean(app);
    const std::size_t undo_before = app.history.undo_stack.size();
    begin(ClipDragMode::Move, 3.0f, 1, 0);
    // The same frame's update: no button is held.
    update_clip_drag(app, {false, CanvasPoint{x_of(7.0f), y_of_row(0)}, false}, frame, rows);
    // The button is neither held nor released in this frame, which ends the drag. One still
    // running would have moved the clip to 6, the pointer's 7 less the offset of 1.
    EXPECT_FALSE(app.arranger_view.clip_drag);
    EXPECT_FLOAT_EQ(clip_with(1)->start_beats, 2.0f);
    EXPECT_EQ(app.history.undo_stack.size(), undo_before);
    EXPECT_FALSE(app.dirty);
}

// While playing, a dragged audio clip is heard where it is now from the next
// blocks, not only once the drag ends.
TEST_F(ClipDrags, TheEngineReschedulesAudioClipsAsTheDragMovesThem) {
    use_tracks({track_of({audio(1, 0, 4, "/music/a.wav")}), track_of({audio(2, 8, 4, "/music/b.wav")})});
    play_with_stale_schedule();
    begin(ClipDragMode::Move, 1.0f, 1, 0);
    hold_at(5.0f, 1);
    std::vector<std::uint64_t> ids = scheduled_ids();
    // Compared as sets because only the content matters here. The id 999 of the stale schedule
    // must be gone, which shows the schedule was replaced during the drag and not at its end.
    EXPECT_EQ(std::set<std::uint64_t>(ids.begin(), ids.end()), (std::set<std::uint64_t>{1, 2}));
    release_at(5.0f, 1);
    ids = scheduled_ids();
    EXPECT_EQ(std::set<std::uint64_t>(ids.begin(), ids.end()), (std::set<std::uint64_t>{1, 2}));
    app.live.playing = false;
}

TEST_F(ClipDrags, ADragWhoseClipWentChangesNothingAndEndsOnRelease) {
    use_tracks({track_of({midi(1, 2, 4)}), track_of({midi(2, 0, 4)})});
    begin(ClipDragMode::Move, 3.0f, 1, 0);
    // The running drag knows its clip by id. From here the lookup finds nothing, so the following
    // frames have no clip to move and must not put one on the second track.
    delete_clip(app, 1);
    hold_at(6.0f, 1);
    EXPECT_EQ(clip_ids(1), (std::vector<std::uint64_t>{2}));
    release_at(6.0f, 1);
    EXPECT_FALSE(app.arranger_view.clip_drag);
}

// ---- the frame's records ----

TEST_F(ClipDrags, RecordsSelectClipsAndTracksAsTheFrameCollectedThem) {
    use_tracks({track_of({midi(1, 0, 4), midi(2, 4, 4)}), track_of({midi(3, 0, 4)})});
    struct Case {
        const char* what;
        ArrangerFrameRecords records;
        std::set<std::uint64_t> selected;
        std::optional<std::uint64_t> clip;
        std::optional<std::size_t> track;
        ArrangerTool tool;
    };
    ArrangerFrameRecords plain_click;
    // The inner pair is clip id and track index; the flag behind it asks for adding to the
    // selection instead of replacing it.
    plain_click.clip_click = ClipClick{{2, 0}, false};
    ArrangerFrameRecords add_click = plain_click;
    add_click.clip_click = ClipClick{{3, 1}, true};
    ArrangerFrameRecords row_click;
    row_click.track_click = 1;
    ArrangerFrameRecords row_under_clip = plain_click;
    // Both records are set in one frame, as for a click on a clip that also hits the row behind
    // it. The clip's track 0 has to win over the row's 1.
    row_under_clip.track_click = 1;
    ArrangerFrameRecords band;
    // The last clip of the list becomes the selected clip and decides the selected track, here
    // clip 3 on track 1.
    band.rubber_band_result = std::vector<ClipRef>{{2, 0}, {3, 1}};
    band.switch_to_move = true;
    const Case cases[] = {
        {"a plain click reduces the selection", plain_click, {2}, 2, 0, ArrangerTool::SelectBox},
        {"ctrl or shift click adds", add_click, {1, 3}, 3, 1, ArrangerTool::SelectBox},
        {"empty row space selects the track only", row_click, {1}, 1, 1, ArrangerTool::SelectBox},
        {"a clip click wins over its row", row_under_clip, {2}, 2, 0, ArrangerTool::SelectBox},
        {"a rubber band replaces and switches to Move", band, {2, 3}, 3, 1, ArrangerTool::Move},
    };
    for (const Case& c : cases) {
        // Records change the selection that is there, so each case starts from clip 1 selected on
        // track 0.
        app.selected_clips = {1};
        app.selected_clip = 1;
        app.selected_track = 0;
        app.arranger_view.arranger_tool = ArrangerTool::SelectBox;
        apply_arranger_records(app, c.records);
        EXPECT_EQ(app.selected_clips, c.selected) << c.what;
        EXPECT_EQ(app.selected_clip, c.clip) << c.what;
        EXPECT_EQ(app.selected_track, c.track) << c.what;
        EXPECT_EQ(app.arranger_view.arranger_tool, c.tool) << c.what;
    }
}

// ---- Slice and Draw MIDI ----

TEST_F(ClipDrags, SlicingCutsEveryClipAcrossTheTracksInOneUndoStep) {
    use_tracks({track_of({midi(1, 0, 16)}), track_of({midi(2, 4, 8)}), track_of({midi(3, 10, 4)}),
                track_of({audio(4, 0, 16, "/music/a.wav")})});
    const std::size_t undo_before = app.history.undo_stack.size();
    // The track range is given from bottom to top and has to work as 0 to 3. At beat 8 the clip
    // covering 10 to 14 is not cut, so 3 clips are cut, while the message counts all 4 lanes of
    // the range.
    slice_clips_across_tracks(app, {3, 0, 8.0f});

    EXPECT_EQ(clip_ids(0).size(), 2u);
    EXPECT_EQ(clip_ids(1).size(), 2u);
    EXPECT_EQ(clip_ids(2), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(clip_ids(3).size(), 2u);
    EXPECT_EQ(app.status_text, "Sliced 3 clip(s) at 8.00 beats across 4 lane(s)");
    // The right piece on the last track becomes the only selected clip, although pieces were made
    // on three tracks.
    const std::uint64_t last_piece = clip_ids(3).back();
    EXPECT_EQ(app.selected_clips, (std::set<std::uint64_t>{last_piece}));
    EXPECT_EQ(app.performance_view.performance_focus_clip, last_piece);
    EXPECT_EQ(app.history.undo_stack.size(), undo_before + 1);
    undo(app);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(clip_ids(3), (std::vector<std::uint64_t>{4}));
}

TEST_F(ClipDrags, ASliceThatCutsNothingLeavesNoTrace) {
    use_tracks({track_of({midi(1, 0, 4)})});
    // Taking a snapshot and undoing it leaves one redo entry. A slice that took a snapshot before
    // knowing whether it cuts would lose it.
    push_undo_snapshot(app);
    undo(app);  // something to redo
    mark_clean(app);
    const std::size_t undo_before = app.history.undo_stack.size();
    app.status_text = "before";

    // The only clip ends at beat 4, so beat 12 crosses nothing.
    slice_clips_across_tracks(app, {0, 0, 12.0f});

    EXPECT_EQ(app.history.undo_stack.size(), undo_before);
    EXPECT_EQ(app.history.redo_stack.size(), 1u);
    EXPECT_FALSE(app.dirty);
    EXPECT_EQ(app.status_text, "before");
}

TEST_F(ClipDrags, DrawnClipIsAnEmptySelectedMidiClipOnItsTrack) {
    use_tracks({track_of({midi(5, 0, 4)}), track_of({})});
    const std::size_t undo_before = app.history.undo_stack.size();
    // Track, start and length. The new clip's id is one above the largest in the project, 5, and
    // its source length equals its own length.
    add_drawn_midi_clip(app, {1, 3.1f, 0.25f});
    ASSERT_EQ(app.project.tracks[1].clips.size(), 1u);
    const Clip& drawn = app.project.tracks[1].clips[0];
    EXPECT_EQ(drawn.id, 6u);
    EXPECT_EQ(drawn.track, 1u);
    EXPECT_TRUE(drawn.is_midi);
    EXPECT_FLOAT_EQ(drawn.start_beats, 3.1f);
    EXPECT_FLOAT_EQ(drawn.length_beats, 0.25f);
    EXPECT_EQ(drawn.midi_source_beats, 0.25f);
    EXPECT_EQ(drawn.name, "MIDI Clip");
    EXPECT_TRUE(drawn.midi_notes.empty());
    EXPECT_EQ(app.selected_clip, 6u);
    EXPECT_EQ(app.selected_track, 1u);
    EXPECT_EQ(app.history.undo_stack.size(), undo_before + 1);

    // A track that went: nothing drawn and no undo entry.
    add_drawn_midi_clip(app, {7, 0.0f, 1.0f});
    EXPECT_EQ(app.history.undo_stack.size(), undo_before + 1);
}

}  // namespace
}  // namespace velmora
