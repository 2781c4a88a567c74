// Which track and clip commands leave an undo entry, and that undoing one
// brings back the tracks, their order and the notes the engine plays.

#include <gtest/gtest.h>

#include <functional>

#include "arranger/clip_commands_fixture.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/arranger/clip_merge_commands.h"
#include "app/arranger/track_list_commands.h"
#include "app/arranger/track_mix_commands.h"
#include "app/project_commands/undo_commands.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;
using testing::spans;
using Spans = std::vector<std::pair<float, float>>;

// Each case runs one command on the same two-track project, then checks the dirty flag, the tracks
// and the size of the undo stack. Lambdas wrap the commands so that each can carry its own
// arguments and preparation. Where takes_entry is false the test ends there; otherwise it undoes
// once and compares the tracks with a copy made beforehand, then the engine's notes with the
// starting ones.
struct UndoCase {
    const char* name;
    std::function<void(DawApp&)> command;
    bool takes_entry;
};

class CommandUndo : public testing::ClipCommandsTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(CommandUndo, EntryOnlyWhereTheHistoryKeepsOneAndUndoRestoresTheTracks) {
    const UndoCase& c = GetParam();
    use_tracks({testing::track_of({midi(1, 0, 4, {note(1, 1)}), midi(2, 4, 4, {note(5, 1)})}),
                testing::track_of({midi(3, 0, 4, {note(2, 1)})})});
    app.selected_track = 0;
    // Merging takes no ids and works from the selection: two clips on track 0 that meet at beat 4.
    app.selected_clips = {1, 2};
    // A copy, since the command changes app.project.tracks in place.
    const std::vector<Track> before = app.project.tracks;

    c.command(app);

    ASSERT_TRUE(app.dirty);
    // If the command changed nothing, the comparison after undo would pass even with an undo that
    // did nothing.
    ASSERT_NE(app.project.tracks, before);
    ASSERT_EQ(app.history.undo_stack.size(), c.takes_entry ? 1u : 0u);
    if (!c.takes_entry) return;

    undo(app);

    EXPECT_EQ(app.project.tracks, before);
    EXPECT_EQ(app.history.redo_stack.size(), 1u);
    // Read by track index, so after MoveTrack this also needs the engine to follow the restored
    // order: still swapped, track 0 would give {2, 1}.
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{1, 1}, {5, 1}}));
    EXPECT_EQ(spans(engine_notes(1)), (Spans{{2, 1}}));
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandUndo,
                         ::testing::Values(UndoCase{"MoveTrack", [](DawApp& a) { move_track(a, 0, 1); }, true},
                                           UndoCase{"CloneClips",
                                                    [](DawApp& a) {
                                                        const std::uint64_t ids[] = {1};
                                                        clone_clips(a, ids);
                                                    },
                                                    true},
                                           UndoCase{"MergeClips", [](DawApp& a) { merge_selected_clips(a); }, true},
                                           UndoCase{"AddTrack", [](DawApp& a) { add_track(a); }, false},
                                           UndoCase{"MakeUnique",
                                                    [](DawApp& a) {
                                                        // Written straight into the clips, so the links add
                                                        // no undo entry and the count reflects
                                                        // make_clip_unique alone.
                                                        a.project.tracks[0].clips[0].link_id = 1;
                                                        a.project.tracks[0].clips[1].link_id = 1;
                                                        make_clip_unique(a, 0, 1);
                                                    },
                                                    false},
                                           UndoCase{"Solo", [](DawApp& a) { toggle_track_solo(a, 1); }, false}),
                         [](const ::testing::TestParamInfo<UndoCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora
