// Taking a clip out, moving it to another track, and cutting its notes to a
// window.

#include "app/model/clip_edits.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;
using testing::spans;
using Spans = std::vector<std::pair<float, float>>;

// Clip 2, which the tests take out or move, sits between clips 1 and 3, so a removal that disturbs
// its neighbours shows up in the ids.
std::vector<Track> two_tracks() {
    return {testing::track_of({midi(1, 0, 4), midi(2, 4, 4), midi(3, 8, 4)}, 0), testing::track_of({midi(4, 0, 4)}, 1)};
}

// Keeps the stored order, without sorting, because the tests check where in the vector a clip ends
// up.
std::vector<std::uint64_t> ids(const Track& track) {
    std::vector<std::uint64_t> out;
    for (const Clip& clip : track.clips) out.push_back(clip.id);
    return out;
}

TEST(TakeClip, RemovesTheClipAndLaterOnesMoveUp) {
    std::vector<Track> tracks = two_tracks();
    const std::optional<Clip> taken = take_clip_in(tracks, 2);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->id, 2u);
    EXPECT_EQ(ids(tracks[0]), (std::vector<std::uint64_t>{1, 3}));

    // The snapshot is taken after the removal, so a second take of the same id must find nothing
    // and leave the other clips alone.
    const std::vector<Track> before = tracks;
    EXPECT_FALSE(take_clip_in(tracks, 2));
    EXPECT_EQ(tracks, before);
}

TEST(MoveClip, AppendsToAnotherTrackOrMovesInPlaceClampedToTheLastTrackAndBeatZero) {
    struct Case {
        const char* what;
        std::size_t track;
        float beat;
        std::size_t landed;
        float start;
        std::vector<std::uint64_t> first_track_ids;
        std::vector<std::uint64_t> second_track_ids;
    };
    // With two tracks, a requested track 9 becomes 1, the last index, and a requested beat -3
    // becomes 0. On its own track the clip keeps its place between 1 and 3; on the other it goes
    // behind clip 4.
    const Case cases[] = {
        {"to the other track", 1, 6, 1, 6, {1, 3}, {4, 2}},
        {"past the last track", 9, 2, 1, 2, {1, 3}, {4, 2}},
        {"on its own track, before beat 0", 0, -3, 0, 0, {1, 2, 3}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Track> tracks = two_tracks();
        // The first member stays 0 even when the clip lands on track 1, so it is not the landing
        // track.
        EXPECT_EQ(move_clip_in(tracks, 2, c.track, c.beat), (std::optional<ClipMove>{{0, true}}));
        EXPECT_EQ(ids(tracks[0]), c.first_track_ids);
        EXPECT_EQ(ids(tracks[1]), c.second_track_ids);
        const auto moved = std::find_if(tracks[c.landed].clips.begin(), tracks[c.landed].clips.end(),
                                        [](const Clip& clip) { return clip.id == 2; });
        ASSERT_NE(moved, tracks[c.landed].clips.end());
        // The clip's own track field must follow the vector that now holds it.
        EXPECT_EQ(moved->track, c.landed);
        EXPECT_EQ(moved->start_beats, c.start);
    }
    std::vector<Track> tracks = two_tracks();
    EXPECT_FALSE(move_clip_in(tracks, 99, 0, 0));
    EXPECT_EQ(tracks, two_tracks());
}

// A drag calls the move every frame: where the clip already is, nothing
// changes and the move says so.
TEST(MoveClip, AMoveToWhereTheClipIsChangesNothing) {
    std::vector<Track> tracks = two_tracks();
    EXPECT_EQ(move_clip_in(tracks, 2, 0, 4), (std::optional<ClipMove>{{0, false}}));
    EXPECT_EQ(tracks, two_tracks());
}

TEST(CropClipNotes, KeepsWhatLiesInsideTheWindow) {
    std::vector<Track> tracks = {
        testing::track_of({midi(1, 0, 10, {note(1, 2), note(5, 4), note(6, 1), note(0, 2), note(3, 1)})})};

    // The window is a start and a length, so 2 and 4 mean beats 2 to 6. A note that begins at 6 or
    // ends at 2 lies outside, and the kept notes stay in stored order.
    EXPECT_EQ(crop_clip_notes_in(tracks, 1, 2, 4), std::optional<std::size_t>(0));

    // 1..3 → 2..3, 5..9 → 5..6, 6..7 and 0..2 gone, 3..4 kept.
    EXPECT_EQ(spans(tracks[0].clips[0].midi_notes), (Spans{{2, 1}, {5, 1}, {3, 1}}));
    EXPECT_FALSE(crop_clip_notes_in(tracks, 2, 2, 4));
}

}  // namespace
}  // namespace velmora
