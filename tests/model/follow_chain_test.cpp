// The clips a cut meets across tracks, and the follow chain of a sliced track.

#include "app/model/follow_chain.h"

#include <gtest/gtest.h>

#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::midi;
using Pairs = std::vector<std::pair<std::size_t, std::uint64_t>>;

TEST(ClipsSpanningBeat, FindsClipsWithRoomOnBothSidesOnTheTrackRange) {
    const std::vector<Track> tracks = {
        testing::track_of({midi(1, 0, 8), midi(2, 4, 0.06f)}, 0),
        testing::track_of({midi(3, 3.96f, 4), midi(4, 2, 4)}, 1),
        testing::track_of({midi(5, 0, 16)}, 2),
    };
    // At beat 4, clip 2 starts on the cut and clip 3 only 0.04 beats before it, so both are left
    // out. Clip 4, from 2 to 6, has room on both sides.
    EXPECT_EQ(clips_spanning_beat(tracks, 0, 2, 4), (Pairs{{0, 1}, {1, 4}, {2, 5}}));
    // The track range may be given in either order.
    EXPECT_EQ(clips_spanning_beat(tracks, 1, 0, 4), (Pairs{{0, 1}, {1, 4}}));
    // Track 7 is clamped to the last track, 2.
    EXPECT_EQ(clips_spanning_beat(tracks, 2, 7, 4), (Pairs{{2, 5}}));
    // Clip 1 ends at 8, just 0.04 beats after this cut, so only the clip that runs to 16 is left.
    EXPECT_EQ(clips_spanning_beat(tracks, 0, 2, 7.96f), (Pairs{{2, 5}}));
}

// Clips 9 and 10 adjoin, so they would be chained if a track that is not listed were processed.
ProjectState one_track_project(std::vector<Clip> clips) {
    ProjectState project;
    project.tracks = {testing::track_of(std::move(clips), 0), testing::track_of({midi(9, 0, 4), midi(10, 4, 4)}, 1)};
    return project;
}

TEST(LinkFollowChain, ChainsAdjoiningClipsInStartOrder) {
    struct Case {
        const char* what;
        float second_start;
        bool chained;
    };
    const Case cases[] = {{"gap 0.03", 4.03f, true}, {"gap 0.1", 4.1f, false}, {"overlap 0.2", 3.8f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Listed out of start order: the chain follows the starts.
        ProjectState project = one_track_project({midi(2, c.second_start, 4), midi(1, 0, 4)});
        // The old target 77 must be replaced by 2 or cleared, while the trigger mode and the loop
        // flag survive.
        project.performance_clip_settings[1] = {PerformanceTriggerMode::Loop, true, false, 77};
        const std::size_t listed[] = {0};

        // True even where nothing is chained, because clearing the old target is a change as well.
        EXPECT_TRUE(link_follow_chain(project, listed));

        const PerformanceClipSettings& first = project.performance_clip_settings.at(1);
        EXPECT_EQ(first.auto_follow, c.chained);
        EXPECT_EQ(first.next_clip_id, c.chained ? std::optional<std::uint64_t>(2) : std::nullopt);
        EXPECT_EQ(first.trigger_mode, PerformanceTriggerMode::Loop);
        EXPECT_TRUE(first.loop_enabled);
        // at() throws for a missing key, so the last clip needs an entry too, although it follows
        // nothing.
        EXPECT_FALSE(project.performance_clip_settings.at(2).next_clip_id);
        // The unlisted track is not touched.
        EXPECT_FALSE(project.performance_clip_settings.contains(9));
    }
}

TEST(LinkFollowChain, TheLastClipFollowsNothingAndKeepsItsAutoFollow) {
    ProjectState project = one_track_project({midi(1, 0, 4)});
    project.performance_clip_settings[1] = {PerformanceTriggerMode::Gate, false, true, 5};
    // Track 0 is listed twice and track 12 does not exist; neither may disturb the result.
    const std::size_t listed[] = {0, 0, 12};

    EXPECT_TRUE(link_follow_chain(project, listed));
    EXPECT_EQ(project.performance_clip_settings.at(1),
              (PerformanceClipSettings{PerformanceTriggerMode::Gate, false, true, std::nullopt}));

    EXPECT_FALSE(link_follow_chain(project, listed));  // nothing left to change
}

}  // namespace
}  // namespace velmora
