// The clip commands of the application: each marks the project changed only
// when it changed something, and the engine learns what changed (a MIDI
// track's notes, the audio clip schedule).

#include <gtest/gtest.h>

#include <functional>

#include "arranger/clip_commands_fixture.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/arranger/clip_merge_commands.h"
#include "app/performance/slice_commands.h"
#include "app/shell/track_key_commands.h"

namespace velmora {
namespace {

using testing::audio;
using testing::midi;
using testing::note;
using testing::spans;
using Spans = std::vector<std::pair<float, float>>;
using ClipCommands = testing::ClipCommandsTest;

// Calls the clip commands directly, without pointer or frame, and compares the project and the
// engine with what each should leave. Every test installs its tracks first, which empties the
// project, puts the engine in step and marks everything clean, so a dirty flag afterwards comes
// from the command or from nothing. MIDI edits are read back from the notes the engine plays,
// audio edits from its clip schedule. Refused commands are held against a full copy of the project
// taken beforehand.
TEST_F(ClipCommands, SplitCutsNotesIntoTheEngineAndCopiesLaunchSettings) {
    use_tracks({testing::track_of({midi(1, 4, 4, {note(5, 2)}, "Verse")})});
    app.project.performance_clip_settings[1].loop_enabled = true;

    // The clip covers 4 to 8 and its note 5 to 7. Cutting at 6 divides the note into 5 to 6 and 6
    // to 7, one for each piece.
    const std::optional<std::uint64_t> right = split_clip_at(app, 1, 6);

    ASSERT_EQ(right, std::optional<std::uint64_t>(2));
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(clip_with(2)->name, "Verse 2");
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{5, 1}, {6, 1}}));
    EXPECT_GT(queued_live_events(0), 0u);  // keys held by the cut note are let go
    EXPECT_TRUE(app.project.performance_clip_settings.at(2).loop_enabled);
}

TEST_F(ClipCommands, ARefusedSplitOrDeleteChangesNothing) {
    use_tracks({testing::track_of({midi(1, 4, 4, {note(5, 2)})})});
    const ProjectState before = app.project;

    // The cut would leave a first piece of only 0.04 beat, which is too short to be made.
    EXPECT_FALSE(split_clip_at(app, 1, 4.04f));
    EXPECT_FALSE(split_clip_at(app, 7, 6));
    EXPECT_FALSE(delete_clip(app, 7));
    EXPECT_FALSE(take_clip(app, 7));
    // This command returns nothing, so only the untouched project shows that an unknown id was
    // refused.
    move_clip_to_track(app, 7, 0, 1);

    EXPECT_FALSE(app.dirty);
    EXPECT_EQ(app.project, before);
}

TEST_F(ClipCommands, DeleteTakesTheClipsNotesOutOfTheEngine) {
    use_tracks({testing::track_of({midi(1, 0, 4, {note(1, 1)}), midi(2, 4, 4, {note(5, 1)})})});

    // The removed clip is handed back by value and stays usable after it has left the track.
    const std::optional<Clip> removed = delete_clip(app, 1);

    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->id, 1u);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{5, 1}}));
    EXPECT_GT(queued_live_events(0), 0u);
}

TEST_F(ClipCommands, MoveAppendsToTheTrackAndLeavesTheNotesToTheCaller) {
    use_tracks({testing::track_of({midi(1, 0, 4, {note(1, 1)})}), testing::track_of({})});

    // Both arguments are out of range and are brought into it: track 5 becomes the last track,
    // index 1, and start -2 becomes 0.
    move_clip_to_track(app, 1, 5, -2);

    EXPECT_TRUE(app.dirty);
    EXPECT_TRUE(app.project.tracks[0].clips.empty());
    ASSERT_EQ(clip_ids(1), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(clip_with(1)->track, 1u);
    EXPECT_EQ(clip_with(1)->start_beats, 0.0f);
}

// A drag moves its clip every frame: only a real move counts as a change,
// and a clip that stays on its track keeps its place in the list.
TEST_F(ClipCommands, MoveOnTheClipsOwnTrackChangesOnlyTheStartAndOnlyWhenItDiffers) {
    use_tracks({testing::track_of({midi(1, 0, 4), midi(2, 8, 4)}), testing::track_of({})});
    const ProjectState before = app.project;

    // The target is where the clip already is, so nothing may be marked as changed.
    move_clip_to_track(app, 1, 0, 0);
    EXPECT_FALSE(app.dirty);
    EXPECT_EQ(app.project, before);

    move_clip_to_track(app, 1, 0, 2);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(clip_with(1)->start_beats, 2.0f);
}

// Every edit of an audio clip replaces the schedule the engine plays from.
TEST_F(ClipCommands, AudioClipEditsRescheduleTheEngine) {
    struct Case {
        const char* what;
        std::function<void(DawApp&)> edit;
        std::vector<std::uint64_t> scheduled;
    };
    // The order of the ids counts here. A split puts the new piece, 3, right behind its clip and
    // before clip 2, while the copy of clip 2 follows at the end.
    const Case cases[] = {
        {"split", [](DawApp& a) { split_clip_at(a, 1, 2); }, {1, 3, 2}},
        {"delete", [](DawApp& a) { delete_clip(a, 1); }, {2}},
        {"clone", [](DawApp& a) { clone_clips(a, std::vector<std::uint64_t>{2}); }, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_tracks({testing::track_of({audio(1, 0, 4, "/music/a.wav"), audio(2, 8, 4, "/music/b.wav")})});
        // The schedule holds only id 999 before the edit, so a command that forgets to replace it
        // cannot pass by accident.
        play_with_stale_schedule();
        c.edit(app);
        EXPECT_EQ(scheduled_ids(), c.scheduled);
        app.live.playing = false;
    }
}

TEST_F(ClipCommands, CloneMakesLinkedCopiesInPlaceAndSelectsThem) {
    use_tracks({testing::track_of({midi(1, 0, 4, {note(1, 1)}, "Riff")}),
                testing::track_of({midi(2, 4, 4, {note(5, 1)})})});
    // One clip is linked already and the other is not, which covers both ways a copy gets its
    // link: sharing 7, or a new 8 given to original and copy alike.
    app.project.tracks[1].clips[0].link_id = 7;
    app.project.performance_clip_settings[1].loop_enabled = true;

    const std::uint64_t ids[] = {1, 2};
    clone_clips(app, ids);

    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(clip_ids(1), (std::vector<std::uint64_t>{2, 4}));
    const Clip& copy = *clip_with(3);
    EXPECT_EQ(copy.name, "Riff");
    EXPECT_EQ(copy.start_beats, 0.0f);
    EXPECT_EQ(copy.track, 0u);
    EXPECT_EQ(clip_with(1)->link_id, std::optional<std::uint64_t>(8));  // new: one above the largest
    EXPECT_EQ(copy.link_id, clip_with(1)->link_id);
    EXPECT_EQ(clip_with(4)->link_id, std::optional<std::uint64_t>(7));  // an existing link is shared
    // Unlike a split, a clone does not take over the launch settings of its original.
    EXPECT_FALSE(app.project.performance_clip_settings.contains(3));
    EXPECT_EQ(app.selected_clips, (std::set<std::uint64_t>{3, 4}));
    // The copy made last becomes the selected clip, and its track the selected and active one.
    EXPECT_EQ(app.selected_clip, std::optional<std::uint64_t>(4));
    EXPECT_EQ(app.selected_track, std::optional<std::size_t>(1));
    EXPECT_EQ(app.active_track, std::optional<std::size_t>(1));
    // The copy lies exactly on its original, so the engine has the same note twice.
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{1, 1}, {1, 1}}));
}

TEST_F(ClipCommands, CloneOfClipsThatNoLongerExistChangesNothing) {
    use_tracks({testing::track_of({midi(1, 0, 4)})});
    app.selected_clips = {1};
    const ProjectState before = app.project;

    const std::uint64_t gone[] = {5, 6};
    clone_clips(app, gone);

    EXPECT_FALSE(app.dirty);
    EXPECT_EQ(app.project, before);
    // With no copy made, the old selection has to stay rather than be replaced by an empty one.
    EXPECT_EQ(app.selected_clips, (std::set<std::uint64_t>{1}));
}

TEST_F(ClipCommands, MakeUniqueMarksChangedOnlyWhenItBrokeALink) {
    use_tracks({testing::track_of({midi(1, 0, 4, {}, "Riff"), midi(2, 4, 4, {}, "Riff")})});

    // An equal name alone is no link, so this call finds nothing to break and does not rename the
    // clip either.
    make_clip_unique(app, 0, 1);
    EXPECT_FALSE(app.dirty);

    app.project.tracks[0].clips[0].link_id = 3;
    app.project.tracks[0].clips[1].link_id = 3;
    make_clip_unique(app, 0, 1);
    EXPECT_TRUE(app.dirty);
    // Leaving the link also gives the clip a free name, as clip 2 goes on using "Riff". Clip 2
    // keeps its link id even though it is now the only one with it.
    EXPECT_EQ(clip_with(1)->name, "Riff 2");
    EXPECT_FALSE(clip_with(1)->link_id);
    EXPECT_EQ(clip_with(2)->link_id, std::optional<std::uint64_t>(3));
}

TEST_F(ClipCommands, BeginRenameOpensTheDialogOnTheClipsName) {
    use_tracks({testing::track_of({midi(1, 0, 4, {}, "Hook")})});

    begin_clip_rename(app, 0, 1);
    EXPECT_TRUE(app.rename.show_rename_clip);
    // The target holds the track's key instead of its index.
    EXPECT_EQ(app.rename.rename_clip_target, (RenameClipTarget{*track_key(app, 0), 1}));
    EXPECT_EQ(app.rename.rename_clip_text, "Hook");

    // There is no track 3: the dialog text falls back to "Clip" and the target is emptied, so the
    // one from the first call does not remain.
    begin_clip_rename(app, 3, 1);
    EXPECT_EQ(app.rename.rename_clip_text, "Clip");
    EXPECT_FALSE(app.rename.rename_clip_target);  // no track to rename a clip of
    EXPECT_FALSE(app.dirty);
}

TEST_F(ClipCommands, CropCutsTheNotesInTheEngine) {
    use_tracks({testing::track_of({midi(1, 0, 10, {note(1, 2), note(5, 4), note(6, 1)})})});

    // The kept range starts at 2 and is 4 long, so it ends at 6. The note from 1 to 3 becomes 2 to
    // 3, the one from 5 to 9 becomes 5 to 6, and the one starting at 6 falls out.
    crop_midi_clip_notes(app, 1, 2, 4);

    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{2, 1}, {5, 1}}));
}

TEST_F(ClipCommands, MidiMergeJoinsAdjoiningClipsIntoOneSelectedClip) {
    // The gap of 0.03 beat between the first two clips is small enough to count as adjoining. It
    // stays in the result, whose length runs from 0 to 8.03.
    use_tracks({testing::track_of({midi(1, 0, 4, {note(1, 1)}, "Verse"), midi(2, 4.03f, 4, {note(5, 1)}, "Chorus"),
                                   midi(3, 20, 4)})});
    app.selected_clips = {1, 2};
    ASSERT_TRUE(can_merge_selected_clips(app));

    merge_selected_clips(app);

    EXPECT_EQ(app.status_text, "Merged 2 clip(s)");
    EXPECT_TRUE(app.dirty);
    // The merged clip is a new one with the next free id, placed behind clip 3 although it starts
    // earlier.
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{3, 4}));
    const Clip& merged = *clip_with(4);
    EXPECT_EQ(merged.name, "Verse");
    EXPECT_FLOAT_EQ(merged.length_beats, 8.03f);
    EXPECT_EQ(app.selected_clips, (std::set<std::uint64_t>{4}));
    EXPECT_EQ(app.selected_clip, std::optional<std::uint64_t>(4));
    EXPECT_EQ(app.selected_track, std::optional<std::size_t>(0));
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{1, 1}, {5, 1}}));
}

TEST_F(ClipCommands, MergeIsRefusedForGapsTracksAndKinds) {
    struct Case {
        const char* what;
        std::set<std::uint64_t> selected;
    };
    const Case cases[] = {
        {"a gap of 0.1 beat", {1, 2}}, {"MIDI with audio", {1, 3}}, {"two tracks", {1, 4}}, {"one clip", {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_tracks({testing::track_of({midi(1, 0, 4), midi(2, 4.1f, 4), audio(3, 8, 4, "/music/a.wav")}),
                    testing::track_of({midi(4, 4, 4)})});
        app.selected_clips = c.selected;
        const ProjectState before = app.project;
        EXPECT_FALSE(can_merge_selected_clips(app));
        // Called in spite of the refusal above, because the command has to check for itself and
        // not rely on its caller having asked.
        merge_selected_clips(app);
        EXPECT_EQ(app.project, before);
        EXPECT_FALSE(app.dirty);
    }
}

TEST_F(ClipCommands, SlicingCutsEveryClipSpanningTheBeatAndChainsThePieces) {
    use_tracks({testing::track_of({midi(1, 0, 8, {note(2, 6)})}), testing::track_of({midi(2, 4, 8)}),
                testing::track_of({midi(3, 0, 16)})});

    // The track range runs from 1 up to 0 and leaves out track 2, whose clip also spans beat 6.
    // Pieces are numbered from the top track down whichever way the range is given: clip 1 gets 4
    // and clip 2 gets 5.
    const std::vector<ClipCut> cuts = split_clips_at_beat(app, 1, 0, 6);

    EXPECT_EQ(cuts, (std::vector<ClipCut>{{0, 1, 4}, {1, 2, 5}}));
    EXPECT_EQ(clip_ids(2), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{2, 4}, {6, 2}}));
    // Clips 1 and 3 do span this beat, but a cut 0.03 from their start would leave too short a
    // piece.
    EXPECT_TRUE(split_clips_at_beat(app, 0, 2, 0.03f).empty());

    // These are track indexes. On each listed track a clip is set to lead to the next one, so 1
    // goes to 4 and 2 to 5; track 2 is not listed and clip 3 gets no settings.
    const std::size_t listed[] = {0, 1};
    link_clip_follow_chain(app, listed);
    EXPECT_EQ(app.project.performance_clip_settings.at(1).next_clip_id, std::optional<std::uint64_t>(4));
    EXPECT_TRUE(app.project.performance_clip_settings.at(1).auto_follow);
    EXPECT_EQ(app.project.performance_clip_settings.at(2).next_clip_id, std::optional<std::uint64_t>(5));
    EXPECT_FALSE(app.project.performance_clip_settings.contains(3));
}

}  // namespace
}  // namespace velmora
